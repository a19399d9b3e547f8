// The real kiosk (host program and application module) on an X display of the test's own,
// against the fake back-office serving the sample outlet: once it shows the attract screen,
// its window is closed or its display goes away, and it must end with code 0 and say so in
// its log, never crash.

#include "support/fake_backoffice.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Looked for as UTF-8 bytes in two places: at least once in the program's merged output, and
// exactly once across the files of its log folder.
const QString kShutdownLine = QStringLiteral("[INFO] Window closed - shutting down");

// A file that cannot be opened reads as empty. The poll for the route trace relies on this,
// because the kiosk may not have written that file yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A private X server, started and ended by this test.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        // The process number picks the first display, so that test programs running side by side
        // begin at different numbers. Process 1234 gives 1234 % 400 = 34 and tries :134 to :153; a
        // number skipped for its lock file uses up one of the 20 tries.
        for (int n = 100 + int(::getpid() % 400), tries = 0; tries < 20; ++n, ++tries) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            auto server = std::make_unique<QProcess>();
            server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server->start(QStringLiteral("Xvfb"),
                {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
            // When the program itself cannot be launched, another number would not help. m_server
            // stays null, which isValid() reports.
            if (!server->waitForStarted())
                return;
            const QString name = QStringLiteral(":%1").arg(n);
            // A started process does not yet accept clients, so a real connection is tried until
            // one succeeds. A server that has exited also ends the wait with true, which saves the
            // ten seconds; the state check after the wait tells the two outcomes apart.
            const bool up = QTest::qWaitFor(
                [&] {
                    if (server->state() != QProcess::Running)
                        return true;
                    // xcb_connect returns a connection object even on failure, and that object has
                    // to be released with xcb_disconnect as well.
                    xcb_connection_t *c = xcb_connect(name.toLatin1().constData(), nullptr);
                    const bool ok = !xcb_connection_has_error(c);
                    xcb_disconnect(c);
                    return ok;
                },
                10000);
            if (up && server->state() == QProcess::Running) {
                m_server = std::move(server);
                m_name = name;
                return;
            }
            // Reached when the server exited, for instance because another one took the number
            // first, or never answered. It is ended here before the next number is tried.
            stop(server.get());
        }
    }
    ~PrivateDisplay() { stop(m_server.get()); }

    bool isValid() const { return m_server != nullptr; }
    QString name() const { return m_name; }
    // Leaves m_server set, so isValid() stays true afterwards, and the destructor's second stop()
    // finds the process finished and does nothing.
    void end() { stop(m_server.get()); }

    // Asks the visible top-level window of process `pid` to close, as a window manager's close
    // button does (WM_DELETE_WINDOW). False when there is no such window.
    bool closeWindowOf(qint64 pid) const
    {
        // The test has no GUI connection of its own, so each request opens a short-lived one to
        // the private display.
        xcb_connection_t *c = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
        const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        bool sent = false;
        // Only direct children of the root are searched. That is enough here because no window
        // manager is started on this display, so nothing puts the kiosk's window inside a frame.
        auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t *children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < count && !sent; ++i) {
            auto *attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            // The reply is null when the window vanished after the tree was read; such a window
            // counts as not viewable. Unmapped windows of the same process are passed over too.
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            // Asks for one 32-bit unit of the property. A window without it gives a value length
            // of 0 instead of 4 bytes and so does not match.
            auto *property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = property && xcb_get_property_value_length(property) == 4
                && *static_cast<quint32 *>(xcb_get_property_value(property)) == quint32(pid);
            std::free(property);
            if (!viewable || !ours)
                continue;
            xcb_client_message_event_t event;
            // The whole event is cleared first, since the fields not set below are sent to the
            // kiosk too.
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            // Format 32 makes the payload 32-bit values: the first names the protocol, the second
            // carries the time stamp.
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask the X server delivers the event to the client that created
            // the window, whatever events that client has selected.
            xcb_send_event(
                c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
            sent = true;
        }
        std::free(tree);
        // Requests wait in the connection's buffer. Without the flush, disconnecting could drop
        // the close request before it reaches the server.
        xcb_flush(c);
        xcb_disconnect(c);
        return sent;
    }

private:
    static xcb_atom_t atom(xcb_connection_t *c, const char *name)
    {
        // The zero argument creates the atom if the server does not know it yet. A failed request
        // gives XCB_ATOM_NONE.
        auto *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    static void stop(QProcess *server)
    {
        // Accepts a server that was never started or has already ended, so end() and the
        // destructor can both call it.
        if (!server || server->state() == QProcess::NotRunning)
            return;
        // SIGTERM lets the server remove its lock file and socket, which frees the display number;
        // it is killed only if it has not gone after five seconds.
        server->terminate();
        if (!server->waitForFinished(5000)) {
            server->kill();
            server->waitForFinished();
        }
    }

    std::unique_ptr<QProcess> m_server;
    QString m_name;
};

} // namespace

class TestKioskExit : public QObject
{
    Q_OBJECT

private slots:
    // Signals travel as decimal text in the same column as the two words: SIGTERM becomes "15",
    // which the test turns back into a number, while "window" and "display" do not convert.
    void endsWithZeroAndALogLine_data()
    {
        QTest::addColumn<QString>("ending"); // "window", "display" or a signal's number
        QTest::addColumn<bool>("preferencesFolder"); // a folder where the preferences file goes
        QTest::newRow("window closed") << QStringLiteral("window") << false;
        QTest::newRow("display gone") << QStringLiteral("display") << false;
        QTest::newRow("SIGTERM") << QString::number(SIGTERM) << false;
        QTest::newRow("SIGINT") << QString::number(SIGINT) << false;
        QTest::newRow("SIGHUP") << QString::number(SIGHUP) << false;
        QTest::newRow("preferences path is a folder") << QStringLiteral("window") << true;
    }

    void endsWithZeroAndALogLine()
    {
        QFETCH(QString, ending);
        QFETCH(bool, preferencesFolder);
        const bool displayGoes = ending == QLatin1String("display");
        const QString bin = qEnvironmentVariable("KIOSK_BIN_DIR");
        const QString source = qEnvironmentVariable("KIOSK_SOURCE_DIR");
        if (!QFile::exists(bin + QStringLiteral("/data/app.so")))
            QSKIP("the application module is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (scripts/setup installs it)");

        // Locals are destroyed in reverse order: the kiosk process first, then its folder, the
        // display and the back-office. Declaring the kiosk earlier would let it outlive what it
        // uses.
        kiosktest::FakeBackoffice backoffice;
        backoffice.serveOutlet(source + QStringLiteral("/tests/fixtures/outlet"));
        PrivateDisplay display;
        QVERIFY2(display.isValid(), "no private X display could be started");

        // A kiosk installation of its own: the program, its module and its assets with an
        // environment file that points at the fake back-office.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("tavonikiosk"));
        // A hard link has no target to resolve, so the running program's path lies in the
        // temporary folder and not in the build folder. Linking fails across file systems, and
        // then the program is copied.
        if (::link(QFile::encodeName(bin + QStringLiteral("/tavonikiosk")).constData(),
                QFile::encodeName(program).constData())
            != 0)
            QVERIFY(QFile::copy(bin + QStringLiteral("/tavonikiosk"), program));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data/app_assets"))));
        QVERIFY(QFile::link(
            bin + QStringLiteral("/data/app.so"), dir.filePath(QStringLiteral("data/app.so"))));
        QDirIterator assets(bin + QStringLiteral("/data/app_assets"),
            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        // Folders are made for real and files are linked one by one, so that a single asset can be
        // replaced here without changing the build's own folder. Hidden files are listed too,
        // because names with a leading dot would otherwise be left out.
        while (assets.hasNext()) {
            const QString from = assets.next();
            const QString to = dir.filePath(QStringLiteral("data/app_assets/"))
                + QDir(bin + QStringLiteral("/data/app_assets")).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QVERIFY(QFile::link(from, to));
        }
        const QString envFile = dir.filePath(QStringLiteral("data/app_assets/.env.prod"));
        // The entry may be a link into the build folder, and writing through it would overwrite
        // the build's file. Removing it first makes writeText() create a separate one.
        QFile::remove(envFile);
        writeText(envFile,
            "ENVIRONMENT=production\nAPI_BASE_URL=" + backoffice.baseUrl().toUtf8()
                + "\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=9\nMQTT_USERNAME=\nMQTT_PASSWORD=\n"
                  "DEMO_MODE=false\nBRANCH_ID=1\nDEVICE_TYPE=kiosk\nDEBUG_MODE=false\n");
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(backoffice.port());
        writeText(dir.filePath(QStringLiteral("installation.json")),
            R"({"production_api_base_urls": {"in": ")" + base + R"(/api", "co.uk": ")" + base
                + R"(/api"}, "update_server_url": ")" + base
                + R"(", "default_mqtt_broker_host": "127.0.0.1", "secure_storage_backend": "file",
                "reachability_primary_endpoint": "127.0.0.1:)"
                + QByteArray::number(backoffice.port())
                + R"(", "reachability_secondary_endpoint": "127.0.0.1:9",
                "reachability_lookup_host": "localhost"})");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform forced on the test itself, such as offscreen, would be inherited by the
        // kiosk, and a Wayland session could be chosen over X. Without both variables, DISPLAY
        // leads it to the private server.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        // Home and the XDG folders lie in the temporary folder, so the user's own settings stay
        // out of the run and the logs are found under home/data below.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("home/cache")));
        env.insert(QStringLiteral("KIOSK_INSTALLATION_FILE"),
            dir.filePath(QStringLiteral("installation.json")));
        env.insert(QStringLiteral("KIOSK_STORE_CONFIG_FILE"),
            source + QStringLiteral("/tests/fixtures/outlet/store_config.json"));
        env.insert(QStringLiteral("KIOSK_ROUTE_TRACE"), dir.filePath(QStringLiteral("routes")));

        const QString preferences = dir.filePath(
            QStringLiteral("home/data/Tavoni/corvantakiosk/shared_preferences.json"));
        // With a folder at the file's own path, the preferences file cannot be written.
        if (preferencesFolder)
            QVERIFY(QDir().mkpath(preferences));

        QProcess kiosk; // killed when it goes out of scope, whatever happens
        kiosk.setProcessEnvironment(env);
        kiosk.setProcessChannelMode(QProcess::MergedChannels);
        kiosk.start(program, {});
        QVERIFY(kiosk.waitForStarted());
        QByteArray output;
        // The attract screen has been drawn: the app root and a screen full of items exist.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Output is collected on every poll, so that a failure can print what the
                         // kiosk said up to then.
                         output += kiosk.readAll();
                         const QByteArray routes = readAll(dir.filePath(QStringLiteral("routes")));
                         const int home = routes.indexOf("route /home");
                         // Only a frame recorded after the route counts. With "frame" at offset 0,
                         // "route /home" at 40 and the next "frame" at 60, the search from 40
                         // finds 60; before that last entry it gives -1 and the wait goes on. A
                         // kiosk that has ended stops the wait early, and the state check below
                         // then fails.
                         return (home >= 0 && routes.indexOf("frame", home) > home)
                             || kiosk.state() != QProcess::Running;
                     },
                     60000),
            output.constData());
        QCOMPARE(kiosk.state(), QProcess::Running);

        bool isSignal = false;
        const int signal = ending.toInt(&isSignal);
        if (displayGoes) {
            display.end();
        } else if (isSignal) {
            QCOMPARE(::kill(pid_t(kiosk.processId()), signal), 0);
        } else {
            // The close request of a window manager; a window that is being set up (shown,
            // made full screen) while the request arrives may miss it, as it would on a
            // desktop, so it is asked again until the kiosk has gone.
            int requests = 0;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    // This wait also spaces the requests: at most one goes out every two seconds,
                    // the first after the first wait.
                    if (kiosk.waitForFinished(2000))
                        return true;
                    requests += display.closeWindowOf(kiosk.processId()) ? 1 : 0;
                    return false;
                },
                30000));
            // The kiosk must have ended after being asked. An exit on its own before any request
            // fails here.
            QVERIFY(requests >= 1);
            if (requests > 1)
                qWarning("the window was asked %d times to close", requests);
        }
        // waitForFinished() returns false for a process that is already finished, so the state is
        // checked first.
        QVERIFY2(kiosk.state() == QProcess::NotRunning || kiosk.waitForFinished(20000),
            output.constData());
        output += kiosk.readAll();
        // A signal left to its default action would end the process as CrashExit. NormalExit
        // therefore shows that the kiosk handled it, and only then does the exit code mean
        // anything.
        QCOMPARE(kiosk.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kiosk.exitCode(), 0);
        QVERIFY2(output.contains(kShutdownLine.toUtf8()), output.right(2000).constData());

        QByteArray logs;
        QDirIterator files(
            dir.filePath(QStringLiteral("home/data/Tavoni/corvantakiosk/logs")), QDir::Files);
        while (files.hasNext())
            logs += readAll(files.next());
        // Counts over all log files, so a shutdown logged twice, for instance after repeated close
        // requests, fails.
        QCOMPARE(logs.count(kShutdownLine.toUtf8()), 1);
        if (preferencesFolder) {
            // Started on defaults, said once why nothing is kept, and left the folder alone.
            QCOMPARE(output.count("Preferences cannot be saved"), 1);
            QVERIFY(QFileInfo(preferences).isDir());
        }
    }
};

QTEST_GUILESS_MAIN(TestKioskExit)
#include "tst_kiosk_exit.moc"
