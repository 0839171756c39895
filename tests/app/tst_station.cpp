// The station window against the real qvt-monitord watching a qvt-devsim
// fleet, both as their programs: the tiles' colours, texts and order as
// alarms come and go, a switch is lost and one is not routed; both filters;
// the service stopped and started; a double-click to the login, asking
// first when a session is open; HTTPS with a password; bad answers.

#include "../common/AppSession.h"
#include "../common/ChildProgram.h"
#include "../common/WebFiles.h"
#include "LanguageConfig.h"
#include "StationWindow.h"

#include <QListView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTranslator>

namespace {
// The fleet's four, then a switch of its own whose notifications go nowhere.
const char *const kNames[] = {"cam-1", "cam-2", "cam-10", "edit-1", "edit-2"};
constexpr int kFleet = 4;
constexpr int kUnrouted = 4;
constexpr int kWaitMs = 15000;

QString Name(int k)
{
    return QLatin1String(kNames[k]);
}
}  // namespace

class TestStation : public QObject, public AppSession
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tiles();
    void filters();
    void serviceStoppedAndStarted();
    void closedAndOpened();
    void names_data();
    void names();
    void doubleClickOpensLogin();
    void badAnswers_data();
    void badAnswers();
    void alarmNamesInChinese_data();
    void alarmNamesInChinese();
    void tricklingService();
    void refusedAccess_data();
    void refusedAccess();
    void httpsWithPassword_data();
    void httpsWithPassword();
    void cleanupTestCase();

private:
    void StartService(const QStringList &more = {});
    void Fleet(const QByteArray &line) { QVERIFY2(m_fleet.Command(line), line.constData()); }
    QStringList Shown() const;
    QModelIndex Tile(const QString &name) const;
    QString Line(const QString &name) const;
    // The colour painted inside the tile, near its lower right corner.
    QColor Painted(const QString &name) const;
    QColor Expected(StationStatus status) const
    {
        return StationDelegate::StatusColour(int(status));
    }

    QTemporaryDir m_dir;  // removed after the programs end: declared first
    ChildProgram m_fleet;
    ChildProgram m_unrouted;
    ChildProgram m_monitord;
    QStringList m_addresses;
    quint16 m_notify = 0;
    QString m_host;
    quint16 m_port = 0;
    QString m_url;
    std::unique_ptr<StationWindow> m_station;
    bool m_tls = false;  // the service runs with TLS and a password
};

void TestStation::StartService(const QStringList &more)
{
    QStringList args{
        QStringLiteral("--notify-port"), QString::number(m_notify),
        QStringLiteral("--listen"),      QStringLiteral("%1:%2").arg(m_host).arg(m_port),
        QStringLiteral("--logs"),        m_dir.filePath(QStringLiteral("logs")),
        QStringLiteral("--journal"),     m_dir.filePath(QStringLiteral("j.sqlite")),
        QStringLiteral("--poll"),        QStringLiteral("0.2"),
        QStringLiteral("--down-after"),  QStringLiteral("1"),
        QStringLiteral("--snapshot"),    QStringLiteral("0")};
    for (int k = 0; k < m_addresses.size(); ++k) {
        args << QStringLiteral("--device") << Name(k) + QLatin1Char('=') + m_addresses[k];
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QVT_PASSWORD"), QStringLiteral("guest"));
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    m_monitord.setProcessEnvironment(env);
    m_monitord.setReadChannel(QProcess::StandardError);
    m_monitord.start(QStringLiteral(QVT_MONITORD_PATH), args + more);
    QVERIFY2(m_monitord.Says("/metrics"), m_monitord.peek(1 << 20).constData());
    m_monitord.readAll();
}

void TestStation::initTestCase()
{
    // The offscreen platform's word on every fixed-size dialog, and nothing
    // else, is left out.
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.contains(QLatin1String("propagateSizeHints")) &&
                !text.contains(QLatin1String("does not support raise()"))) {
                next(type, context, text);
            }
        });
    m_notify = FreeUdpPort();
    const QString base = LoopbackText(TestLoopback({kDevicePort}, kFleet));
    m_fleet.start(QStringLiteral(QVT_DEVSIM_PATH),
                  {QStringLiteral("--fleet"), QString::number(kFleet), QStringLiteral("--address"),
                   base, QStringLiteral("--notify"), QStringLiteral("127.0.0.1:%1").arg(m_notify)});
    QVERIFY2(m_fleet.Says("ready"), m_fleet.readAllStandardError().constData());
    const quint32 first = QHostAddress(base).toIPv4Address();
    for (int k = 0; k < kFleet; ++k) {
        m_addresses << LoopbackText(first + quint32(k));
    }
    m_addresses << TestAddress();
    m_unrouted.start(QStringLiteral(QVT_DEVSIM_PATH),
                     {QStringLiteral("--address"), m_addresses[kUnrouted]});
    QVERIFY2(m_unrouted.Says("ready"), m_unrouted.readAllStandardError().constData());

    m_host = LoopbackText(TestLoopback({}));
    m_port = FreeTcpPort(QHostAddress(m_host).toIPv4Address());
    m_url = QStringLiteral("http://%1:%2").arg(m_host).arg(m_port);
    StartService();
    m_station = std::make_unique<StationWindow>(nullptr, m_url);
    m_station->resize(1000, 700);
    m_station->show();
    m_station->OnRead();  // and keeps the service in the settings
}

void TestStation::cleanupTestCase()
{
    m_station.reset();
    m_window.reset();
}

QStringList TestStation::Shown() const
{
    QStringList names;
    const QAbstractItemModel &shown = m_station->Shown();
    for (int row = 0; row < shown.rowCount(); ++row) {
        names << shown.index(row, 0).data().toString();
    }
    return names;
}

QModelIndex TestStation::Tile(const QString &name) const
{
    const QAbstractItemModel &shown = m_station->Shown();
    for (int row = 0; row < shown.rowCount(); ++row) {
        if (shown.index(row, 0).data().toString() == name) {
            return shown.index(row, 0);
        }
    }
    return QModelIndex();
}

QString TestStation::Line(const QString &name) const
{
    return Tile(name).data(StationModel::FirstAlarmRole).toString();
}

QColor TestStation::Painted(const QString &name) const
{
    QListView *view = m_station->Form().listViewTiles;
    const QRect rect = view->visualRect(Tile(name));
    return view->viewport()->grab().toImage().pixelColor(rect.right() - 8, rect.bottom() - 6);
}

void TestStation::tiles()
{
    const QString red = Expected(StationStatus::Alarm).name();
    const QString gray = Expected(StationStatus::Lost).name();
    const QString yellow = Expected(StationStatus::Unrouted).name();
    const QString green = Expected(StationStatus::Fine).name();
    // Problems first, then the names with their numbers in order.
    QTRY_COMPARE_WITH_TIMEOUT(
        Shown(), QStringList({"edit-2", "cam-1", "cam-2", "cam-10", "edit-1"}), kWaitMs);
    QCOMPARE(Painted("edit-2").name(), yellow);
    QCOMPARE(Line("edit-2"), QStringLiteral("Notifications not routed to the service"));
    QCOMPARE(Painted("cam-2").name(), green);
    QCOMPARE(Line("cam-2"), QStringLiteral("No active alarm"));
    QTRY_VERIFY(Tile("cam-10").data(StationModel::ModelRole).toString().startsWith("QVT"));
    QCOMPARE(Tile("cam-10").data(StationModel::AddressRole).toString(), m_addresses[2]);
    QVERIFY(m_station->Form().labelCounts->text().contains("1 not routed, 4 fine"));

    Fleet("@1 audio-lost 1 0x3");
    Fleet("@1 alarm 2 video-black on");
    QTRY_COMPARE_WITH_TIMEOUT(Line("cam-2"), QStringLiteral("Input 1: Audio Lost Ch1 and 2 more"),
                              kWaitMs);
    QCOMPARE(Shown(), QStringList({"cam-2", "edit-2", "cam-1", "cam-10", "edit-1"}));
    QCOMPARE(Painted("cam-2").name(), red);
    const QString tip = Tile("cam-2").data(Qt::ToolTipRole).toString();
    for (const char *alarm :
         {"Input 1: Audio Lost Ch1", "Input 1: Audio Lost Ch2", "Input 2: Video Black"}) {
        QVERIFY2(tip.contains(QLatin1String(alarm)), qPrintable(tip));
    }

    Fleet("@2 offline 120");
    QTRY_COMPARE_WITH_TIMEOUT(
        Shown(), QStringList({"cam-2", "cam-10", "edit-2", "cam-1", "edit-1"}), kWaitMs);
    QCOMPARE(Painted("cam-10").name(), gray);
    QCOMPARE(Line("cam-10"), QStringLiteral("Lost: no answer to the service"));

    Fleet("@1 alarm 2 video-black off");
    QTRY_COMPARE_WITH_TIMEOUT(Line("cam-2"), QStringLiteral("Input 1: Audio Lost Ch1 and 1 more"),
                              kWaitMs);
    Fleet("@1 audio-lost 1 0");
    Fleet("@2 offline 0");
    QTRY_COMPARE_WITH_TIMEOUT(
        Shown(), QStringList({"edit-2", "cam-1", "cam-2", "cam-10", "edit-1"}), kWaitMs);
    QCOMPARE(Painted("cam-2").name(), green);
    QCOMPARE(Painted("cam-10").name(), green);
}

void TestStation::filters()
{
    Fleet("@3 alarm 1 video-frozen on");
    QTRY_COMPARE_WITH_TIMEOUT(Shown().first(), QStringLiteral("edit-1"), kWaitMs);
    Ui::StationWindow &ui = m_station->Form();
    const QList<std::tuple<bool, QString, QStringList>> rows = {
        {true, "", {"edit-1", "edit-2"}},
        {false, "CAM", {"cam-1", "cam-2", "cam-10"}},
        {true, "edit-1", {"edit-1"}},
        {true, "cam", {}},
        {false, "", {"edit-1", "edit-2", "cam-1", "cam-2", "cam-10"}},
    };
    for (const auto &[problems, text, expected] : rows) {
        ui.checkBoxProblems->setChecked(problems);
        ui.lineEditFilter->setText(text);
        QCOMPARE(Shown(), expected);
    }
    // Small tiles for a wall: the name alone, the colours the same.
    const int full = m_station->Form().listViewTiles->visualRect(Tile("cam-1")).height();
    ui.checkBoxCompact->setChecked(true);
    QVERIFY(ui.listViewTiles->visualRect(Tile("cam-1")).height() < full);
    QCOMPARE(Painted("edit-1").name(), Expected(StationStatus::Alarm).name());
    QCOMPARE(Painted("edit-2").name(), Expected(StationStatus::Unrouted).name());
    ui.checkBoxCompact->setChecked(false);
    // The choices are the next window's too.
    QVERIFY(!Settings().StationCompact());
    ui.checkBoxProblems->setChecked(true);
    QVERIFY(Settings().StationProblemsOnly());
    ui.checkBoxProblems->setChecked(false);
    Fleet("@3 alarm 1 video-frozen off");
    QTRY_COMPARE_WITH_TIMEOUT(Shown().first(), QStringLiteral("edit-2"), kWaitMs);
}

// The tiles stay, marked as not current, while the service is away, and
// come back to life when it does.
void TestStation::serviceStoppedAndStarted()
{
    QLabel *state = m_station->Form().labelState;
    QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith("Read from"), kWaitMs);
    m_monitord.terminate();
    QVERIFY(m_monitord.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(state->text().contains("cannot be read"), kWaitMs);
    QVERIFY2(state->text().contains("trying again every second"), qPrintable(state->text()));
    QCOMPARE(Shown().size(), 5);
    QVERIFY(Tile("cam-1").data(StationModel::StaleRole).toBool());
    QVERIFY(Tile("cam-1").data(Qt::ToolTipRole).toString().contains("Not current"));
    QCOMPARE(Painted("cam-1").name(), Expected(StationStatus::Fine).lighter(160).name());

    Fleet("@0 system 15 on");  // PS1 Fail while nobody watched
    StartService();
    QTRY_COMPARE_WITH_TIMEOUT(Line("cam-1"), QStringLiteral("PS1 Fail"), kWaitMs);
    QVERIFY(state->text().startsWith("Read from"));
    QVERIFY(!Tile("cam-1").data(StationModel::StaleRole).toBool());
    QCOMPARE(Painted("cam-1").name(), Expected(StationStatus::Alarm).name());
    Fleet("@0 system 15 off");
}

// Closed, the window reads nothing; opened again, it shows its last tiles
// as not current until the service it read answers, whatever was typed in
// the fields meanwhile without Read.
void TestStation::closedAndOpened()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_station->Form().labelState->text().startsWith("Read from"), kWaitMs);
    m_station->hide();
    QVERIFY(!m_station->Feed().IsRunning());
    QVERIFY(Tile("cam-1").data(StationModel::StaleRole).toBool());
    m_station->Form().lineEditUrl->setText(QStringLiteral("http://127.0.0.1:9"));
    m_station->show();
    QCOMPARE(m_station->Feed().ListUrl().port(), int(m_port));
    QVERIFY2(m_station->Form().labelState->text().contains("again; the tiles are its answer"),
             qPrintable(m_station->Form().labelState->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!Tile("cam-1").data(StationModel::StaleRole).toBool(), kWaitMs);
    QVERIFY(m_station->Form().labelState->text().startsWith("Read from"));
    m_station->Form().lineEditUrl->setText(m_url);
}

void TestStation::names_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("numbers as numbers") << "cam-2"
                                        << "cam-10";
    QTest::newRow("beyond 64 bits") << "x1"
                                    << "x18446744073709551616";
    QTest::newRow("longer run, larger") << "a99999999999999999999z"
                                        << "a100000000000000000000b";
    QTest::newRow("case aside") << "Alpha"
                                << "beta";
    QTest::newRow("shorter first") << "studio"
                                   << "studio-1";
    QTest::newRow("leading zeros, then told apart") << "a05"
                                                    << "a5";
    QTest::newRow("same but case") << "A5"
                                   << "a5";
}

void TestStation::names()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(CompareStationNames(a, b) < 0);
    QVERIFY(CompareStationNames(b, a) > 0);
    QCOMPARE(CompareStationNames(a, a), 0);
}

void TestStation::doubleClickOpensLogin()
{
    WindowOptions options;
    options.logDirectory = m_logDirectory;
    m_window = std::make_unique<cfg>(std::move(options));
    m_window->show();
    m_window->Form().actionStation->trigger();
    StationWindow *station = m_window->Station();
    QVERIFY(station && station->isVisible());
    // The service read last, from the settings.
    QCOMPARE(station->Form().lineEditUrl->text(), m_url);
    QTRY_COMPARE_WITH_TIMEOUT(station->Model().rowCount(), 5, kWaitMs);
    QListView *view = station->Form().listViewTiles;
    const auto doubleClick = [&](int k) {
        const QAbstractItemModel &shown = station->Shown();
        for (int row = 0; row < shown.rowCount(); ++row) {
            if (shown.index(row, 0).data().toString() == Name(k)) {
                const QPoint at = view->visualRect(shown.index(row, 0)).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        }
        QFAIL("no such tile");
    };

    // Not logged in: the login, with the address and the service's user.
    QString address;
    int user = -1;
    {
        ModalScript script({[&](QWidget *w) {
            address = Child<QLineEdit>(w, "lineEditIP")->text();
            user = Child<QComboBox>(w, "comboBoxUser")->currentIndex();
            qobject_cast<QDialog *>(w)->reject();
        }});
        doubleClick(1);
        QTRY_VERIFY(script.Done());
    }
    QCOMPARE(address, m_addresses[1]);
    QCOMPARE(user, kUserGuest);

    QVERIFY(m_window->ConnectWithoutDialog(m_addresses[0], kUserGuest, "guest").isEmpty());
    // Its own switch: nothing to ask.
    {
        ModalScript script({ModalScript::Reject()});
        doubleClick(0);
        QVERIFY(!script.Done());
    }
    // Another: asked first; No keeps the session.
    {
        ModalScript script({ModalScript::Button(QMessageBox::No)});
        doubleClick(1);
        QTRY_VERIFY(script.Done());
        QCOMPARE(script.messages.value(0),
                 QStringLiteral("You are connected to %1. Disconnect from it and connect to %2?")
                     .arg(m_addresses[0], m_addresses[1]));
    }
    QCOMPARE(m_window->Link().Address(), m_addresses[0]);
    QVERIFY(m_window->IsAlive());
    // Yes, then the login cancelled: the session goes on.
    {
        ModalScript script({ModalScript::Button(QMessageBox::Yes), ModalScript::Reject()});
        doubleClick(1);
        QTRY_VERIFY(script.Done());
    }
    QCOMPARE(m_window->Link().Address(), m_addresses[0]);
    QVERIFY(m_window->IsAlive());
    // Yes and OK: the session ends and the login of the other one follows.
    {
        ModalScript script(
            {ModalScript::Button(QMessageBox::Yes), LoginAs(m_addresses[1], kUserGuest, "guest")});
        doubleClick(1);
        QTRY_VERIFY(script.Done());
    }
    QTRY_COMPARE(m_window->Link().Address(), m_addresses[1]);
    QVERIFY(m_window->IsAlive());
    m_window->OnAboutToQuit();
    m_window.reset();
}

void TestStation::badAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("devices");
    QTest::newRow("not JSON") << QByteArray("[{\"name\":") << "not JSON" << 0;
    QTest::newRow("an object") << QByteArray("{\"name\":\"a\"}") << "not a list of devices" << 0;
    QTest::newRow("nameless") << QByteArray("[{\"name\":\"a\"},{\"up\":true}]")
                              << "a device without a name (entry 2)" << 0;
    QTest::newRow("empty station") << QByteArray("[]") << "" << 0;
    QTest::newRow("route unknown, alarms")
        << QByteArray(
               "[{\"name\":\"a\",\"up\":true,\"routeOk\":null,\"alarms\":"
               "[{\"input\":\"A-Input 2\",\"alarm\":\"Video Black\"},"
               "{\"input\":\"\",\"alarm\":\"Group B Output Switched\"}]}]")
        << "" << 1;
}

void TestStation::badAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QFETCH(int, devices);
    QString said;
    const QVector<StationDevice> parsed = ParseStationDevices(answer, &said);
    QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), qPrintable(said));
    QCOMPARE(parsed.size(), devices);
    if (devices == 1) {
        QCOMPARE(parsed[0].routeOk, -1);
        QCOMPARE(parsed[0].Status(), StationStatus::Alarm);
        QCOMPARE(parsed[0].alarms,
                 QStringList({"A-Input 2: Video Black", "Group B Output Switched"}));
        QCOMPARE(ShownAlarm(parsed[0].alarms[0]), parsed[0].alarms[0]);
    }
}

// The service names alarms in English; a tile shows them in the interface
// language, with the words of the status board and the alarm log.
void TestStation::alarmNamesInChinese_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");
    QTest::newRow("dual input, channel")
        << "A-Input 2: Audio Lost Ch3" << QString::fromUtf8("A-输入 2: 音频丢失 通道3");
    QTest::newRow("input") << "Input 1: Video Black" << QString::fromUtf8("输入 1: 视频黑场");
    QTest::newRow("group") << "Group B Output Switched" << QString::fromUtf8("B 组 输出切换");
    QTest::newRow("GPI") << "GPI 3 Triggered" << QString::fromUtf8("GPI 3 触发");
    QTest::newRow("system") << "PS2 Fail" << QString::fromUtf8("电源 2 故障");
    QTest::newRow("unknown") << "Input 4: Smoke" << QString::fromUtf8("输入 4: Smoke");
}

void TestStation::alarmNamesInChinese()
{
    QFETCH(QString, english);
    QFETCH(QString, shown);
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral("cfg_zh.qm"), LanguageConfig::Directory()));
    QCoreApplication::installTranslator(&chinese);
    const QString translated = ShownAlarm(english);
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(translated, shown);
}

// A service that answers a byte at a time: given up once the whole answer
// has not come within the time-out, said, and tried again.
void TestStation::tricklingService()
{
    QTcpServer trickling;
    QVERIFY(trickling.listen(QHostAddress(m_host), 0));
    QTimer drip;
    QList<QTcpSocket *> clients;
    connect(&trickling, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *client = trickling.nextPendingConnection();
        client->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000\r\n\r\n[");
        clients << client;
    });
    connect(&drip, &QTimer::timeout, this, [&] {
        for (QTcpSocket *client : clients) {
            client->write(" ");
        }
    });
    drip.start(500);
    StationFeed feed;
    QSignalSpy failed(&feed, &StationFeed::Failed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(
        feed.Start({QUrl(QStringLiteral("http://%1:%2").arg(m_host).arg(trickling.serverPort())),
                    {},
                    {},
                    {}})
            .isEmpty());
    QVERIFY(failed.wait(StationFeed::kTimeoutMs + 3000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("no whole answer within 4 s"));
    QVERIFY(clock.elapsed() >= StationFeed::kTimeoutMs);
    QVERIFY(feed.IsRunning());
}

void TestStation::refusedAccess_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("said");
    QTest::newRow("not http") << "ftp://127.0.0.1:21"
                              << ""
                              << "Enter the service's address as http://host:port or "
                                 "https://host:port.";
    QTest::newRow("no host") << "http://:9731"
                             << ""
                             << "Enter the service's address as http://host:port or "
                                "https://host:port.";
    QTest::newRow("password in the address")
        << "https://desk:secret@127.0.0.1:9731"
        << ""
        << "Put the user and password in their fields, not in the address.";
    QTest::newRow("CA file without a certificate")
        << "https://127.0.0.1:9731" << QString::fromLatin1(QVT_DEVSIM_PATH)
        << QStringLiteral("%1 holds no PEM certificate.").arg(QLatin1String(QVT_DEVSIM_PATH));
}

// Nothing is read, and nothing kept in the settings, from an access that
// cannot be used.
void TestStation::refusedAccess()
{
    QFETCH(QString, url);
    QFETCH(QString, caFile);
    QFETCH(QString, said);
    StationWindow station;
    station.Form().lineEditUrl->setText(url);
    station.Form().lineEditCaFile->setText(caFile);
    const QString before = Settings().StationUrl();
    station.OnRead();
    QVERIFY(!station.Feed().IsRunning());
    QCOMPARE(station.Form().labelState->text(), said);
    QCOMPARE(Settings().StationUrl(), before);
}

void TestStation::httpsWithPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("caFile");
    QTest::addColumn<QString>("said");
    QTest::newRow("no password") << ""
                                 << "" << true << "it asks for a user and password";
    QTest::newRow("wrong password") << "desk"
                                    << "wrong" << true << "it refused the user and password";
    QTest::newRow("system CAs") << "desk"
                                << "desk-secret" << false << "cannot be read";
    QTest::newRow("CA file and password") << "desk"
                                          << "desk-secret" << true << "";
}

void TestStation::httpsWithPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, caFile);
    QFETCH(QString, said);
    if (!m_tls) {
        m_tls = true;
        m_monitord.terminate();
        QVERIFY(m_monitord.waitForFinished(10000));
        const QString tls = WebFiles::MakeCertificates(m_dir.path(), m_host);
        QVERIFY2(tls.isEmpty(), qPrintable(tls));
        const QString web = WebFiles::WriteConfig(m_dir.path(), "desk", "desk-secret");
        StartService({QStringLiteral("--web.config.file"), web});
    }
    Ui::StationWindow &ui = m_station->Form();
    ui.lineEditUrl->setText(QStringLiteral("https://%1:%2").arg(m_host).arg(m_port));
    ui.lineEditUser->setText(user);
    ui.lineEditPassword->setText(password);
    ui.lineEditCaFile->setText(caFile ? m_dir.filePath("ca.crt") : QString());
    m_station->OnRead();
    QCOMPARE(m_station->Model().rowCount(), 0);
    if (said.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_station->Model().rowCount(), 5, kWaitMs);
        QVERIFY(ui.labelState->text().startsWith("Read from https://"));
        // Kept without the password, which was not asked to be.
        QCOMPARE(Settings().StationUser(), QStringLiteral("desk"));
        QVERIFY(Settings().StationPassword().isEmpty());
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(ui.labelState->text().contains(said),
                                  qPrintable(ui.labelState->text()), kWaitMs);
        QCOMPARE(m_station->Model().rowCount(), 0);
    }
}

QVT_APP_TEST_MAIN(TestStation)
#include "tst_station.moc"
