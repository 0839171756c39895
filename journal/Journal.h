#pragma once

#include "JournalChain.h"
#include "JournalTypes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <map>
#include <memory>

// The change journal's database: an SQLite file of the user's by default,
// or a station's PostgreSQL database shared by every computer, with the same
// tables (journal/JournalSchema.h) and the same queries.
//
// Threads: each Journal has a Qt SQL connection of its own, named uniquely,
// and a Qt SQL connection may only be used from the thread that created it.
// So a Journal is opened, used and destroyed in one thread; a thread that
// needs the journal opens its own. Any number may be open in one process,
// on the same file or server, and other processes may write the same file
// at the same time: SQLite runs with write-ahead logging and waits up to
// kBusyTimeoutMs for another writer before it gives up.
class Journal final
{
public:
    static constexpr int kBusyTimeoutMs = 5000;

    // `location`: empty for the default file (DefaultPath()), a file path, or
    // "postgresql://user:password@host:port/dbname" (also "postgres://";
    // the port defaults to 5432). Creates the tables in a new or empty
    // database and migrates those of an older version. Refuses, without
    // writing to it, a file that is not an SQLite database, a database with
    // another application's tables and one of a newer version. Null on
    // failure, with `error` naming the location (never the password).
    static std::unique_ptr<Journal> Open(const QString &location, QString *error);
    // For History only, changing nothing: an SQLite file opened read-only
    // (an auditor who may read it and not write it), a server with the
    // rights the user has (SELECT is enough); a journal of a newer version
    // is read as far as this version can. Recording into one is refused.
    static std::unique_ptr<Journal> OpenToRead(const QString &location, QString *error);

    // ~/.local/share/qvt-config/journal.sqlite: the user's data directory
    // the window keeps its alarm logs in, shared by qvt-cli; empty when the
    // user has none.
    static QString DefaultPath();

    ~Journal();

    // The location for messages: the file's path, or the URL without its password.
    QString Where() const { return m_where; }
    // What Where() gives for `location`, without opening it.
    static QString WhereOf(const QString &location);
    bool IsPostgres() const { return m_postgres; }

    // Writes the operation in one transaction: all of its changes or, when
    // any fails, none. Changes whose value before equals the one after are no
    // entries and are left out; an operation without any other is not written
    // (true, `id` 0). `id`, when given, gets the operation's number.
    bool Record(const JournalOperation &op, QString *error, qint64 *id = nullptr);
    // Several operations in one transaction, all or none: for bulk writers.
    bool RecordAll(const QVector<JournalOperation> &ops, QString *error);

    // The entries `filter` selects, newest operation first, each operation's
    // changes in the order they were recorded. Empty with `error` set when
    // the database cannot be read.
    QVector<JournalEntry> History(const JournalFilter &filter, QString *error = nullptr);

    // Checks every operation's hash (journal/JournalChain.h); false when the
    // journal cannot be read or holds no hashes (version 1, read-only).
    bool Verify(JournalChain::Check *check, QString *error);
    // Deletes the operations recorded before `before` and numbered up to
    // `upTo` (JournalChain::PruneBefore), once the whole journal passed
    // Verify; `upTo` 0 only counts.
    bool Prune(const QDateTime &before, qint64 upTo, JournalChain::Prune *result, QString *error);

    // Versions (journal/JournalVersions.cpp). Stores `version` unless the
    // device's newest version holds the same file; `stored` says which. The
    // file is kept once, compressed, however many versions point to it.
    bool StoreVersion(const JournalVersion &version, bool *stored, QString *error);
    // The newest version of `device` (serial or address) at or before `at`;
    // `found` false when there is none.
    bool VersionAt(const QString &device, const QDateTime &at, JournalVersion *version, bool *found,
                   QString *error);
    // How many versions, and the bytes of the distinct files they hold.
    bool VersionSizes(qint64 *versions, qint64 *fileBytes, QString *error);

    // Confirmations. Asks that operation `confirmation.operationId` be
    // confirmed by its deadline.
    bool AddConfirmation(const JournalConfirmation &confirmation, QString *error);
    // Every pending one, or with `all` every one, oldest deadline first.
    QVector<JournalConfirmation> Confirmations(bool all, QString *error);
    // Settles a confirmation: Confirmed from pending before its deadline;
    // Reverted, Failed or back to Pending from reverting. `settled` false when
    // it was not in that state (another settled it first): nothing changes.
    bool Settle(const JournalConfirmation &confirmation, bool *settled, QString *error);
    // Claims a due confirmation for `by` to revert: pending, or left
    // reverting for over `staleMs` by a claimer that did not finish. Only
    // one claimer gets it (`claimed`), so that a confirm and a revert, or two
    // services, never both act.
    bool ClaimRevert(qint64 operationId, const QString &by, qint64 staleMs, bool *claimed,
                     QString *error);
    // A service says which devices it watches, and whether it may revert on
    // them (logs in as admin); `Watcher` reads it back, seen 0 when none.
    bool Watch(const QStringList &serials, const QString &computer, bool canRevert, QString *error);
    bool Watcher(const QString &serial, QString *computer, bool *canRevert, QDateTime *seen,
                 QString *error);

private:
    Journal() = default;
    Q_DISABLE_COPY(Journal)

    bool OpenSqlite(const QString &path, QString *error);
    bool OpenPostgres(const QString &url, QString *error);
    static std::unique_ptr<Journal> OpenAs(const QString &location, bool readOnly, QString *error);
    bool Write(const JournalOperation *ops, int count, QString *error, qint64 *lastId);
    bool Lock(QString *error);
    bool Insert(const QString &table, const QString &columns, const QVector<QVariantList> &rows,
                QString *error);
    bool Transaction(const char *statement, QString *error);

    QString m_connection;
    QString m_where;
    bool m_postgres = false;
    bool m_readOnly = false;
    int m_version = 0;                      // the schema's version it holds
    std::unique_ptr<QTemporaryDir> m_copy;  // a reader's copy of a file it cannot open in place
    QSqlDatabase m_db;
    // Inserts prepared once, by their text: parsing them again for every
    // operation costs more than the insert.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_inserts;
};
