// The host program as it runs: the real tavonikiosk in a folder of its own, with the test
// application module as data/app.so, on an offscreen display of a chosen DPI. What it did
// is read from the Win32 layer's trace and from the module's report.

#include "platform/plugins/plugins.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using json = nlohmann::ordered_json;

// QTest passes data columns through QVariant, so the optional types used by
// followsTheSystemTheme_data have to be known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Top-level key of the registry.json that setLightTheme writes. The string holds single
// backslashes; dump() escapes them again for JSON.
const QString kLightThemeKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

// What one run of the program left behind. The initial values stand for "nothing known": exitCode
// stays -1 when the process had to be killed, and report stays null when the module wrote no file.
struct Run
{
    int exitCode = -1;
    std::vector<json> trace;
    json report;
    // Standard error of the process, which the cases print when the exit code is not the expected
    // one.
    QByteArray errors;

    // Index of the first trace line with this call (and name, for registrars); -1 if none.
    int indexOf(const std::string &call) const
    {
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].value("call", "") == call)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Copies of the matching lines in trace order, so a case can check both how often a call was
    // made and with which values. No match gives an empty vector.
    std::vector<json> calls(const std::string &call) const
    {
        std::vector<json> result;
        for (const json &line : trace) {
            if (line.value("call", "") == call)
                result.push_back(line);
        }
        return result;
    }
};

// One installation of the host: the program, its data folder, and the settings of one run.
class Installation
{
public:
    // What stands at data/app.so: a link to the test module, nothing at all, or a file that exists
    // but cannot be loaded.
    enum class Module { TestModule, Missing, Damaged };

    explicit Installation(Module module = Module::TestModule, bool assets = true)
    {
        const QString program = QDir(dir.path()).filePath(QStringLiteral("tavonikiosk"));
        // The program finds data/ beside its own file, so it runs from a folder of its own:
        // a hard link where the file system allows it, a copy otherwise.
        if (::link(KIOSK_HOST_PROGRAM, program.toLocal8Bit().constData()) != 0)
            QFile::copy(QStringLiteral(KIOSK_HOST_PROGRAM), program);
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        if (assets)
            QDir(dir.path()).mkpath(QStringLiteral("data/app_assets"));
        const QString modulePath = dataPath(QStringLiteral("app.so"));
        if (module == Module::TestModule) {
            QFile::link(QStringLiteral(KIOSK_TEST_APP_MODULE), modulePath);
        } else if (module == Module::Damaged) {
            // A plain text file under the module's name gets past a check for existence and fails
            // only when it is loaded, which makes this a different case from Missing.
            QFile file(modulePath);
            if (file.open(QIODevice::WriteOnly))
                file.write("this is not a shared library\n");
        }
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // XDG_RUNTIME_DIR has to belong to the user alone; Qt warns about a folder with wider
        // permissions, and that would end up in the captured errors.
        QFile::setPermissions(path(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // run() always names screens.json in the platform string, so the file has to exist even
        // when a case never calls setDpi itself.
        setDpi(96);
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QString dataPath(const QString &name) const
    {
        return QDir(path(QStringLiteral("data"))).filePath(name);
    }

    // One screen of 1920x1080 device-independent pixels at the given DPI.
    void setDpi(int dpi)
    {
        // The size is in physical pixels, and multiplying before dividing keeps the integers
        // exact: 120 DPI gives 1920 * 120 / 96 = 2400 by 1350, 144 DPI gives 2880 by 1620. With a
        // base of 96, Qt's scale factor is dpi / 96.
        const json screens = {{"screens",
            {{{"name", "Main"}, {"x", 0}, {"y", 0}, {"width", 1920 * dpi / 96},
                {"height", 1080 * dpi / 96}, {"logicalDpi", dpi}, {"logicalBaseDpi", 96}}}}};
        write(QStringLiteral("screens.json"), screens.dump());
    }

    // The user's AppsUseLightTheme value; nullopt: the value does not exist.
    void setLightTheme(std::optional<int> value)
    {
        // Without a value the key is still written, as an empty object. That differs from never
        // calling this method, which leaves no registry.json at all.
        json values = json::object();
        if (value)
            values["AppsUseLightTheme"] = *value;
        write(
            QStringLiteral("registry.json"), json {{kLightThemeKey.toStdString(), values}}.dump());
    }

    // What the test module does after the first frame: "close", "exit:<n>" or nothing.
    QString afterFirstFrame = QStringLiteral("close");

    // Starts the program in a controlled environment, waits for its end and collects the exit
    // code, standard error, trace and report. It can be called again on the same installation,
    // with the settings files as they then stand.
    Run run(const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Values inherited from the shell that started the tests would change the outcome. The
        // registry variable in particular must be absent unless this installation has a file for
        // it.
        for (const char *name : {"KIOSK_FORCE_DPI", "KIOSK_WIN32_REGISTRY", "KIOSK_WIN32_TRACE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("offscreen:configfile=") + path(QStringLiteral("screens.json")));
        // The software renderer draws without a graphics driver, so frames also come on a machine
        // that has no display.
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // Home, data, config and runtime folders all lie inside the temporary folder, so a run
        // neither reads the user's settings nor leaves files among them.
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(
            QStringLiteral("KIOSK_WIN32_TRACE"), path(QStringLiteral("trace.jsonl")));
        if (QFile::exists(path(QStringLiteral("registry.json"))))
            environment.insert(
                QStringLiteral("KIOSK_WIN32_REGISTRY"), path(QStringLiteral("registry.json")));
        environment.insert(
            QStringLiteral("KIOSK_TEST_APP_REPORT"), path(QStringLiteral("report.json")));
        environment.insert(QStringLiteral("KIOSK_TEST_APP_AFTER_FRAME"), afterFirstFrame);
        // Results of an earlier run must go first: a program that fails before writing anything
        // would otherwise be judged by the old trace and report.
        QFile::remove(path(QStringLiteral("trace.jsonl")));
        QFile::remove(path(QStringLiteral("report.json")));

        Run result;
        QProcess process; // killed when it goes out of scope, whatever happens
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(path(QStringLiteral("tavonikiosk")), arguments);
        // After 20 seconds the process is killed and waited for, so that it is gone before its
        // folder is removed. The trace and report are not read then, and the caller sees exitCode
        // -1.
        if (!process.waitForFinished(20000)) {
            qWarning("The host program did not end in time");
            process.kill();
            process.waitForFinished();
            return result;
        }
        // exitCode() means something only after a normal exit. A crash becomes -2, which no case
        // expects, so it cannot pass for a real code.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.errors = process.readAllStandardError();

        QFile trace(path(QStringLiteral("trace.jsonl")));
        if (trace.open(QIODevice::ReadOnly)) {
            // The trace holds one JSON object per line, in the order of the calls. Positions in
            // the vector can therefore be compared to tell which call came first.
            while (!trace.atEnd()) {
                const QByteArray line = trace.readLine().trimmed();
                if (!line.isEmpty())
                    result.trace.push_back(json::parse(line.toStdString(), nullptr, false));
            }
        }
        // The module writes this file at its entry and again at the first frame, each time with
        // all it has gathered. After a full run it holds the arguments as well as firstFrame.
        QFile report(path(QStringLiteral("report.json")));
        if (report.open(QIODevice::ReadOnly))
            result.report = json::parse(report.readAll().toStdString(), nullptr, false);
        return result;
    }

private:
    void write(const QString &name, const std::string &content)
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content.data(), static_cast<qint64>(content.size()));
    }

    QTemporaryDir dir;
};

// A missing member becomes -1, a value that none of the expected rectangles contains, so an
// incomplete report fails the comparison.
QRect rectOf(const json &rect)
{
    return {rect.value("x", -1), rect.value("y", -1), rect.value("width", -1),
        rect.value("height", -1)};
}

} // namespace

// Each case makes its own Installation and starts a new process, so no window, registry value or
// trace carries over from one case to another.
class TestHostProgram : public QObject
{
    Q_OBJECT

private slots:
    void opensScaledForTheMonitorDpi_data()
    {
        // The expected values are position (10, 10) and size 1280x720 times dpi / 96. For 120 DPI
        // the factor is 1.25: 12.5 is cut to 12, and the size becomes 1600x900.
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("144 DPI") << 144 << QRect(15, 15, 1920, 1080);
        QTest::newRow("120 DPI") << 120 << QRect(12, 12, 1600, 900);
        QTest::newRow("96 DPI") << 96 << QRect(10, 10, 1280, 720);
    }

    void opensScaledForTheMonitorDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QRect, expected);
        Installation installation;
        installation.setDpi(dpi);
        const Run run = installation.run();
        QVERIFY2(run.exitCode == 0, run.errors.constData());

        const std::vector<json> created = run.calls("CreateWindowExW");
        QCOMPARE(created.size(), size_t(1));
        QCOMPARE(created[0].value("class", ""), std::string("KIOSK_RUNNER_WIN32_WINDOW"));
        QCOMPARE(created[0].value("title", ""), std::string("corvantakiosk"));
        QCOMPARE(rectOf(created[0]["rect"]), expected);
        QCOMPARE(created[0].value("dpi", 0), dpi);

        // As the window stands when the engine has drawn its first frame.
        const json frame = run.report["firstFrame"];
        QCOMPARE(rectOf(frame["windowRect"]), expected);
        QCOMPARE(rectOf(frame["clientRect"]).size(), expected.size());
        const double ratio = frame.value("devicePixelRatio", 0.0);
        QCOMPARE(ratio, dpi / 96.0);
        // Qt's geometry is in whole device-independent pixels, so converting it back can miss by
        // less than one of them. At 120 DPI a physical x of 12 is 9.6; rounded to 10 it converts
        // back to 12.5, which is off by 0.5 and inside the allowed 1.25.
        const QRect qt = rectOf(frame["qtGeometry"]);
        QVERIFY2(qAbs(qt.width() * ratio - expected.width()) < ratio
                && qAbs(qt.x() * ratio - expected.x()) < ratio,
            qPrintable(QStringLiteral("Qt geometry %1,%2 %3x%4")
                           .arg(qt.x())
                           .arg(qt.y())
                           .arg(qt.width())
                           .arg(qt.height())));
        // The engine's view fills the client area.
        QCOMPARE(frame["viewQtSize"].value("width", 0), qt.width());
        QCOMPARE(frame["viewQtSize"].value("height", 0), qt.height());
    }

    void staysHiddenUntilTheFirstFrame()
    {
        Installation installation;
        const Run run = installation.run();
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        // The fallback passed to value() is the opposite of the wanted result here and below, so a
        // field that was never written fails the check.
        QCOMPARE(run.calls("CreateWindowExW").at(0).value("visible", true), false);
        QCOMPARE(run.report.value("visibleAtEntry", true), false);
        const int frame = run.indexOf("NextFrame");
        const int shown = run.indexOf("ShowWindow");
        QVERIFY(frame >= 0 && shown >= 0);
        QVERIFY2(frame < shown, "the window was shown before the engine drew a frame");
        QCOMPARE(run.trace[size_t(shown)].value("cmd", -1), 1); // SW_SHOWNORMAL
        QCOMPARE(run.trace[size_t(shown)].value("visible", false), true);
        QCOMPARE(run.report["firstFrame"].value("visible", false), true);
    }

    void followsTheSystemTheme_data()
    {
        // An empty dark means that the title bar attribute must not be touched. "no value" has the
        // registry key without AppsUseLightTheme, "no registry" has no registry file, and both
        // must end the same way.
        QTest::addColumn<std::optional<int>>("lightTheme");
        QTest::addColumn<bool>("writeRegistry");
        QTest::addColumn<std::optional<bool>>("dark");
        QTest::newRow("dark apps") << std::optional<int>(0) << true << std::optional<bool>(true);
        QTest::newRow("light apps") << std::optional<int>(1) << true << std::optional<bool>(false);
        QTest::newRow("no value") << std::optional<int>() << true << std::optional<bool>();
        QTest::newRow("no registry") << std::optional<int>() << false << std::optional<bool>();
    }

    void followsTheSystemTheme()
    {
        QFETCH(std::optional<int>, lightTheme);
        QFETCH(bool, writeRegistry);
        QFETCH(std::optional<bool>, dark);
        Installation installation;
        if (writeRegistry)
            installation.setLightTheme(lightTheme);
        const Run run = installation.run();
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        const std::vector<json> set = run.calls("DwmSetWindowAttribute");
        const json reported = run.report["firstFrame"]["darkTitleBar"];
        // The module reports null when the window has no such attribute, which keeps "never set"
        // apart from "set to light".
        if (!dark) {
            QVERIFY(set.empty());
            QVERIFY(reported.is_null());
            return;
        }
        QCOMPARE(set.size(), size_t(1));
        // 20 is DWMWA_USE_IMMERSIVE_DARK_MODE, the attribute the module reads back as
        // darkTitleBar. Its value is the inverse of the setting: AppsUseLightTheme 0 gives 1.
        QCOMPARE(set[0].value("attribute", 0), 20);
        QCOMPARE(set[0].value("value", -1), *dark ? 1 : 0);
        // Applied to the new window before it is ever shown.
        QVERIFY(run.indexOf("DwmSetWindowAttribute") < run.indexOf("ShowWindow"));
        QCOMPARE(reported.get<bool>(), *dark);
    }

    void endsWithTheRightExitCode_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("assets");
        QTest::addColumn<QString>("afterFirstFrame");
        QTest::addColumn<int>("exitCode");
        // The column is a plain int because Module is not declared as a meta-type; the case casts
        // it back.
        const int test = int(Installation::Module::TestModule);
        QTest::newRow("window closed") << test << true << QStringLiteral("close") << 0;
        QTest::newRow("application module missing")
            << int(Installation::Module::Missing) << true << QString() << 1;
        QTest::newRow("application module damaged")
            << int(Installation::Module::Damaged) << true << QString() << 1;
        QTest::newRow("asset bundle missing") << test << false << QString() << 1;
        // The module calls QCoreApplication::exit(3) after its first frame, and the process has to
        // hand on that 3 although its window was not closed.
        QTest::newRow("application ends the loop with its code")
            << test << true << QStringLiteral("exit:3") << 3;
    }

    void endsWithTheRightExitCode()
    {
        QFETCH(int, module);
        QFETCH(bool, assets);
        QFETCH(QString, afterFirstFrame);
        QFETCH(int, exitCode);
        Installation installation(Installation::Module(module), assets);
        installation.afterFirstFrame = afterFirstFrame;
        const Run run = installation.run();
        // A run that timed out (-1) or crashed (-2) also stops here, before its trace is looked
        // at.
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.indexOf("CoInitializeEx"), 0);
        if (exitCode == 1) {
            // The window was made, never shown, and destroyed; COM stays initialised.
            QVERIFY(run.indexOf("CreateWindowExW") >= 0);
            QCOMPARE(run.indexOf("ShowWindow"), -1);
            QVERIFY(run.indexOf("DestroyWindow") >= 0);
            QCOMPARE(run.indexOf("CoUninitialize"), -1);
        } else if (exitCode == 0) {
            // This is the orderly end after the window is closed: the quit message follows the
            // window's destruction, and COM is released only after that.
            QVERIFY(run.indexOf("PostQuitMessage") >= 0);
            QVERIFY(run.indexOf("DestroyWindow") < run.indexOf("PostQuitMessage"));
            QVERIFY(run.indexOf("PostQuitMessage") < run.indexOf("CoUninitialize"));
            // The engine went with the window.
            QVERIFY(run.indexOf("KioskViewControllerDestroy") >= 0);
        }
    }

    void passesItsArgumentsAsUtf8_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // QProcess hands the list over without a shell, so each entry should arrive as it is. The
        // last row holds what a command line splits or drops most easily: a blank, quotes, a
        // trailing backslash and an empty argument.
        QTest::newRow("a b ü") << QStringList {"a", "b", "ü"};
        QTest::newRow("none") << QStringList {};
        QTest::newRow("blanks, quotes, backslashes")
            << QStringList {"two words", "say \"hi\"", "C:\\dir\\", ""};
    }

    void passesItsArgumentsAsUtf8()
    {
        QFETCH(QStringList, arguments);
        Installation installation;
        const Run run = installation.run(arguments);
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QStringList received;
        for (const json &argument : run.report["arguments"])
            received << QString::fromStdString(argument.get<std::string>());
        QCOMPARE(received, arguments);
    }

    void registersEveryPluginOnceInOrderBeforeShowing()
    {
        Installation installation;
        const Run run = installation.run();
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        const QStringList expected {KIOSK_PLUGIN_NAMES};
        // The count is written out on purpose: adding or removing a plugin in KIOSK_PLUGIN_NAMES
        // means changing this number as well.
        QCOMPARE(expected.size(), 14);

        QStringList registered;
        for (const json &name : run.report["firstFrame"]["plugins"])
            registered << QString::fromStdString(name.get<std::string>());
        QCOMPARE(registered, expected);

        // The plugins are checked from two sides, the engine's list at the first frame and the
        // registrar calls in the trace. Comparing whole lists finds a missing, repeated or
        // misplaced name. If the window was never shown, shown is -1 and the first registrar call
        // fails the check below.
        const int shown = run.indexOf("ShowWindow");
        QStringList asked;
        for (size_t i = 0; i < run.trace.size(); ++i) {
            if (run.trace[i].value("call", "") != "KioskEngineGetPluginRegistrar")
                continue;
            QVERIFY(int(i) < shown);
            asked << QString::fromStdString(run.trace[i].value("name", ""));
        }
        QCOMPARE(asked, expected);
    }
};

// A core application is enough, because the window lives in the child process and this one handles
// only files, JSON and rectangles.
QTEST_GUILESS_MAIN(TestHostProgram)

#include "tst_host_program.moc"
