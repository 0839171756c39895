#include "Journal.h"

#include "JournalChain.h"
#include "JournalSchema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace {

QAtomicInteger<quint64> g_connections;

// Context columns are NOT NULL; an unknown value is stored empty.
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

bool Same(const FieldChange &change)
{
    return change.before == change.after && change.before.isNull() == change.after.isNull();
}

bool HasChanges(const JournalOperation &op)
{
    return std::any_of(op.changes.cbegin(), op.changes.cend(),
                       [](const FieldChange &change) { return !Same(change); });
}

// The writer's offset east of UTC at `when`: its own for a time given with
// an offset, the local one for a time given in UTC.
int UtcOffset(const QDateTime &when)
{
    return when.timeSpec() == Qt::UTC ? when.toLocalTime().offsetFromUtc() : when.offsetFromUtc();
}

}  // namespace

QString Journal::DefaultPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/qvt-config/journal.sqlite");
}

namespace {
bool IsPostgresUrl(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://")) ||
           location.startsWith(QLatin1String("postgres://"));
}
}  // namespace

QString Journal::WhereOf(const QString &location)
{
    // One journal, one name: the spool keys its operations by it.
    if (IsPostgresUrl(location)) {
        QUrl url(location, QUrl::StrictMode);
        if (!url.isValid()) {
            return QStringLiteral("the URL given");
        }
        url.setScheme(QStringLiteral("postgresql"));
        url.setPort(url.port(5432));
        return url.toString(QUrl::RemovePassword);
    }
    const QString path = location.isEmpty() ? DefaultPath() : location;
    if (path.isEmpty()) {
        return QString();
    }
    // The folder's real path: the file may not exist yet, the folder may
    // be reached through a link.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

std::unique_ptr<Journal> Journal::Open(const QString &location, QString *error)
{
    return OpenAs(location, false, error);
}

std::unique_ptr<Journal> Journal::OpenToRead(const QString &location, QString *error)
{
    return OpenAs(location, true, error);
}

std::unique_ptr<Journal> Journal::OpenAs(const QString &location, bool readOnly, QString *error)
{
    std::unique_ptr<Journal> journal(new Journal);
    journal->m_readOnly = readOnly;
    journal->m_connection = QStringLiteral("qvt_journal_%1").arg(++g_connections);
    const bool postgres = IsPostgresUrl(location);
    const bool opened =
        postgres ? journal->OpenPostgres(location, error)
                 : journal->OpenSqlite(location.isEmpty() ? DefaultPath() : location, error);
    if (!opened) {
        journal.reset();
    } else {
        journal->m_version = JournalSchema::StoredVersion(journal->m_db);
    }
    return journal;
}

bool Journal::OpenSqlite(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("the journal cannot be opened: this user has no data directory");
        return false;
    }
    const QFileInfo info(path);
    m_where = WhereOf(path);
    if (m_readOnly && !info.exists()) {
        *error = QStringLiteral("%1 holds no journal yet").arg(m_where);
        return false;
    }
    if (!m_readOnly && !QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("%1 cannot be opened: its directory %2 cannot be created")
                     .arg(m_where, info.absolutePath());
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!m_db.isValid()) {
        *error = QStringLiteral(
                     "%1 cannot be opened: Qt SQL has no SQLite driver (Debian "
                     "package libqt5sql5-sqlite)")
                     .arg(m_where);
        return false;
    }
    m_db.setDatabaseName(m_where);
    // Another program's transaction is waited for rather than failed.
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
            .arg(kBusyTimeoutMs)
            .arg(m_readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!m_db.open()) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(m_where, m_db.lastError().text());
        return false;
    }
    if (m_readOnly) {
        if (JournalSchema::Readable(m_db, JournalSchema::Backend::Sqlite, m_where, error) ||
            QFileInfo::exists(m_where + QStringLiteral("-wal"))) {
            return error->isEmpty();
        }
        // A reader that may not create the write-ahead log's index beside
        // the file reads a copy of it: one taken while no program had it
        // open (it would have its log there) and that did not change while
        // it was taken (SQLite's change counter, in the file's header).
        m_db.close();
        m_copy = std::make_unique<QTemporaryDir>();
        const QString copy = m_copy->filePath(QStringLiteral("journal.sqlite"));
        const auto counter = [this] {
            QFile file(m_where);
            return file.open(QIODevice::ReadOnly) && file.seek(24) ? file.read(4) : QByteArray();
        };
        bool copied = false;
        for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
            const QByteArray before = counter();
            QFile::remove(copy);
            copied = m_copy->isValid() && QFile::copy(m_where, copy) && !before.isEmpty() &&
                     counter() == before && !QFileInfo::exists(m_where + QStringLiteral("-wal"));
        }
        if (!copied) {
            *error = QStringLiteral(
                         "%1 cannot be read: it cannot be opened read-only and no "
                         "steady copy of it could be taken")
                         .arg(m_where);
            return false;
        }
        m_db.setDatabaseName(copy);
        m_db.setConnectOptions(QString());
        if (!m_db.open()) {
            *error =
                QStringLiteral("%1 cannot be opened: %2").arg(m_where, m_db.lastError().text());
            return false;
        }
        return JournalSchema::Readable(m_db, JournalSchema::Backend::Sqlite, m_where, error);
    }
    if (!JournalSchema::Prepare(m_db, JournalSchema::Backend::Sqlite,
                                JournalSchema::Steps(JournalSchema::Backend::Sqlite), m_where,
                                error)) {
        return false;
    }
    // Write-ahead logging: the window, qvt-cli and readers of the history
    // share the file without blocking each other's reads. Set only once the
    // file is known to be ours: it changes the file's header.
    // Another program that has the new file open at that moment (two
    // imports at once, both creating it) keeps it from changing its mode:
    // tried again until it lets go, as long as a busy writer is waited for.
    QSqlQuery mode(m_db);
    QElapsedTimer waited;
    waited.start();
    bool wal = false;
    while (!(wal = mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && mode.next() &&
                   mode.value(0).toString() == QLatin1String("wal")) &&
           waited.elapsed() < kBusyTimeoutMs) {
        mode.finish();
        QThread::msleep(50);
    }
    if (!wal) {
        *error = QStringLiteral("%1: write-ahead logging cannot be turned on: %2")
                     .arg(m_where, mode.lastError().text());
        return false;
    }
    // SQLite checks that an entry's operation exists only when asked, on
    // each connection.
    if (!mode.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        *error = QStringLiteral("%1: %2").arg(m_where, mode.lastError().text());
        return false;
    }
    return true;
}

bool Journal::OpenPostgres(const QString &location, QString *error)
{
    m_postgres = true;
    const QUrl url(location, QUrl::StrictMode);
    m_where = WhereOf(location);
    const QString database = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains('/')) {
        *error = QStringLiteral(
                     "%1 is not a PostgreSQL URL: postgresql://user:password@host:port/"
                     "dbname")
                     .arg(m_where);
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    if (!m_db.isValid()) {
        *error = QStringLiteral(
                     "%1 cannot be opened: Qt SQL has no PostgreSQL driver (Debian "
                     "package libqt5sql5-psql)")
                     .arg(m_where);
        return false;
    }
    m_db.setHostName(url.host());
    m_db.setPort(url.port(5432));
    m_db.setUserName(url.userName());
    m_db.setPassword(url.password());
    m_db.setDatabaseName(database);
    // A station server that is down is given up on soon: the device write
    // the entries belong to has already happened.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    if (!m_db.open()) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(m_where, m_db.lastError().text());
        return false;
    }
    if (m_readOnly) {
        return JournalSchema::Readable(m_db, JournalSchema::Backend::Postgres, m_where, error);
    }
    return JournalSchema::Prepare(m_db, JournalSchema::Backend::Postgres,
                                  JournalSchema::Steps(JournalSchema::Backend::Postgres), m_where,
                                  error);
}

Journal::~Journal()
{
    m_inserts.clear();
    if (m_db.isValid()) {
        m_db.close();
    }
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty() && QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Journal::Record(const JournalOperation &op, QString *error, qint64 *id)
{
    return Write(&op, 1, error, id);
}

bool Journal::RecordAll(const QVector<JournalOperation> &ops, QString *error)
{
    return Write(ops.constData(), ops.size(), error, nullptr);
}

bool Journal::Transaction(const char *statement, QString *error)
{
    QSqlQuery query(m_db);
    if (query.exec(QLatin1String(statement))) {
        return true;
    }
    *error = query.lastError().text();
    return false;
}

bool Journal::Lock(QString *error)
{
    // SQLite: the write lock at the start, so that a concurrent writer is
    // waited for here instead of failing the transaction halfway. Both: one
    // writer at a time, as each operation's hash takes in the one before.
    // READ COMMITTED whatever the server's default: the newest operation is
    // read after the lock is held, not in a snapshot from before it.
    return m_postgres ? Transaction("BEGIN ISOLATION LEVEL READ COMMITTED", error) &&
                            Transaction("SELECT pg_advisory_xact_lock(5165842735)", error)
                      : Transaction("BEGIN IMMEDIATE", error);
}

bool Journal::Insert(const QString &table, const QString &columns,
                     const QVector<QVariantList> &rows, QString *error)
{
    // Many rows a statement: a round trip to the server each is what costs.
    constexpr int kRowsPerStatement = 64;
    for (int first = 0; first < rows.size(); first += kRowsPerStatement) {
        const int count = qMin(kRowsPerStatement, rows.size() - first);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(table, columns,
                     QVector<QString>(count,
                                      QStringLiteral("(?%1)").arg(
                                          QStringLiteral(", ?").repeated(rows[first].size() - 1)))
                         .toList()
                         .join(QStringLiteral(", ")));
        std::unique_ptr<QSqlQuery> &query = m_inserts[sql];
        if (!query) {
            query = std::make_unique<QSqlQuery>(m_db);
            if (!query->prepare(sql)) {
                *error = query->lastError().text();
                query.reset();
                return false;
            }
        }
        for (int row = first; row < first + count; ++row) {
            for (const QVariant &value : rows[row]) {
                query->addBindValue(value);
            }
        }
        if (!query->exec()) {
            *error = query->lastError().text();
            return false;
        }
        query->finish();
    }
    return true;
}

bool Journal::Write(const JournalOperation *ops, int count, QString *error, qint64 *lastId)
{
    if (lastId) {
        *lastId = 0;
    }
    if (m_readOnly) {
        *error = QStringLiteral("%1 was opened to be read only: nothing is recorded").arg(m_where);
        return false;
    }
    if (std::none_of(ops, ops + count, HasChanges)) {
        return true;
    }
    QString problem;
    JournalChain::Tail tail;
    bool ok = Lock(&problem) && JournalChain::ReadTail(m_db, &tail, &problem);
    // The numbers are given here, under the lock, as each hash covers its own.
    QVector<QVariantList> operations, entries;
    qint64 last = 0;
    for (int i = 0; ok && i < count; ++i) {
        const JournalOperation &op = ops[i];
        if (!HasChanges(op)) {
            continue;
        }
        const QDateTime when = op.when.isValid() ? op.when : QDateTime::currentDateTime();
        const JournalContext &c = op.context;
        const QVariantList values{when.toMSecsSinceEpoch(),
                                  UtcOffset(when),
                                  Text(c.computer),
                                  Text(c.osUser),
                                  Text(c.program),
                                  Text(c.programVersion),
                                  Text(c.deviceSerial),
                                  Text(c.deviceAddress),
                                  Text(c.deviceModel),
                                  Text(c.loginUser),
                                  Text(op.operation),
                                  SourceText(op.source),
                                  op.changedAfter.isValid()
                                      ? QVariant(op.changedAfter.toMSecsSinceEpoch())
                                      : QVariant(QVariant::LongLong),
                                  Text(op.detectedBy)};
        QVector<QVariantList> changes;
        for (const FieldChange &change : op.changes) {
            if (!Same(change)) {
                changes.append({change.field, change.before, change.after,
                                ResultText(change.result), change.resultCode});
            }
        }
        last = ++tail.operationId;
        tail.hash = JournalChain::Hash(tail.hash, last, values, changes);
        operations.append(QVariantList{last, tail.hash} + values);
        for (const QVariantList &change : changes) {
            entries.append(QVariantList{++tail.entryId, last} + change);
        }
    }
    ok = ok &&
         Insert(QStringLiteral("journal_operation"),
                QStringLiteral("id, hash, ") + QLatin1String(JournalChain::kOperationColumns),
                operations, &problem) &&
         Insert(QStringLiteral("journal_entry"),
                QStringLiteral("id, operation_id, ") + QLatin1String(JournalChain::kEntryColumns),
                entries, &problem);
    if (ok && Transaction("COMMIT", &problem)) {
        if (lastId) {
            *lastId = last;
        }
        return true;
    }
    QString ignored;
    Transaction("ROLLBACK", &ignored);
    *error = QStringLiteral("%1 cannot record: %2").arg(m_where, problem);
    return false;
}

bool Journal::Verify(JournalChain::Check *check, QString *error)
{
    if (m_version < 2) {
        *error = QStringLiteral(
                     "%1 is a journal of version 1, whose operations carry no hash yet: a "
                     "program of this version gives them theirs when it opens it to write")
                     .arg(m_where);
        return false;
    }
    if (m_version > JournalSchema::CurrentVersion()) {
        *error = QStringLiteral(
                     "%1 is a journal of version %2: its hashes may cover more than this "
                     "program's version %3 knows; check it with a program of its version")
                     .arg(m_where)
                     .arg(m_version)
                     .arg(JournalSchema::CurrentVersion());
        return false;
    }
    // One snapshot for the anchor and every operation.
    QString problem;
    bool ok = Transaction(m_postgres ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN",
                          &problem) &&
              JournalChain::Verify(m_db, check, &problem);
    QString ignored;
    Transaction("ROLLBACK", &ignored);
    if (!ok) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(m_where, problem);
    }
    return ok;
}

bool Journal::Prune(const QDateTime &before, qint64 upTo, JournalChain::Prune *result,
                    QString *error)
{
    if (m_readOnly) {
        *error = QStringLiteral("%1 was opened to be read only: nothing is pruned").arg(m_where);
        return false;
    }
    // Checked under the lock first: an anchor must not bless an edit.
    QString problem;
    JournalChain::Check check;
    bool ok = Lock(&problem) && JournalChain::Verify(m_db, &check, &problem);
    if (ok && !check.Intact()) {
        QString ignored;
        Transaction("ROLLBACK", &ignored);
        *error =
            QStringLiteral("%1 fails its check (history --verify): nothing is pruned").arg(m_where);
        return false;
    }
    ok = ok && JournalChain::PruneBefore(m_db, before, upTo, result, &problem) &&
         Transaction(upTo > 0 ? "COMMIT" : "ROLLBACK", &problem);
    if (!ok) {
        QString ignored;
        Transaction("ROLLBACK", &ignored);
        *error = QStringLiteral("%1 cannot be pruned: %2").arg(m_where, problem);
    }
    return ok;
}
