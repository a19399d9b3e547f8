/*
 * Checks how dotenv text becomes name and value pairs, and how a reader behaves before, after and
 * on a failed load. The parsing rules are driven as a table straight through the static parse,
 * with no reader object or file. The remaining tests work on a reader's state: reads throw until a
 * load succeeds, and a failed load puts the reader back into that state. Files are written into
 * temporary folders made by each test, so no test depends on another.
 */
#include "platform/env/dotenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::DotEnv;
using platform::DotEnvError;
using platform::NotInitializedError;

using Values = QHash<QString, QString>;
// The alias also keeps the comma between the template arguments out of this one-argument macro.
Q_DECLARE_METATYPE(Values)

class TestDotEnv : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with parses() by the _data suffix and runs that once for each row.
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Values>("expected");
        QTest::newRow("plain") << "API_BASE_URL=https://api.example.test/v1"
                               << Values {{"API_BASE_URL", "https://api.example.test/v1"}};
        QTest::newRow("spaces around") << "  MQTT_PORT =  1883  " << Values {{"MQTT_PORT", "1883"}};
        QTest::newRow("comments and blanks") << "# broker\n\nA=1\n   # indented\nB=2\n"
                                             << Values {{"A", "1"}, {"B", "2"}};
        // The carriage return must go with the line end, or A would read as "1\r".
        QTest::newRow("crlf") << "A=1\r\nB=2\r\n" << Values {{"A", "1"}, {"B", "2"}};
        QTest::newRow("export") << "export DEMO_MODE=true" << Values {{"DEMO_MODE", "true"}};
        QTest::newRow("double quotes")
            << "A=\"a b # not a comment\"" << Values {{"A", "a b # not a comment"}};
        // After C++ unescaping, the parser sees a backslash and n, two escaped quotes and a
        // doubled backslash; it must yield a real newline, plain quotes and one backslash.
        QTest::newRow("double quote escapes")
            << "A=\"line\\nnext \\\"q\\\" \\\\\"" << Values {{"A", "line\nnext \"q\" \\"}};
        QTest::newRow("single quotes are literal")
            << "A='x\\ny $HOME'" << Values {{"A", "x\\ny $HOME"}};
        // A hash after a space starts a comment, and the space before it goes too; in the next row
        // no space precedes the hash, so pa#ss stays whole.
        QTest::newRow("inline comment") << "A=value # note" << Values {{"A", "value"}};
        QTest::newRow("hash inside value") << "A=pa#ss" << Values {{"A", "pa#ss"}};
        QTest::newRow("dollar kept")
            << "MQTT_PASSWORD=s3$cret$HOME" << Values {{"MQTT_PASSWORD", "s3$cret$HOME"}};
        QTest::newRow("equals in value") << "A=b=c" << Values {{"A", "b=c"}};
        QTest::newRow("empty value") << "A=\nB=\"\"" << Values {{"A", ""}, {"B", ""}};
        QTest::newRow("no equals skipped") << "JUSTTEXT\nA=1" << Values {{"A", "1"}};
        QTest::newRow("no name skipped") << "=1\nA=1" << Values {{"A", "1"}};
        QTest::newRow("later wins") << "A=1\nA=2" << Values {{"A", "2"}};
        QTest::newRow("unclosed quote kept") << "A=\"open" << Values {{"A", "\"open"}};
        // If the mark stayed, it would become part of the first name and A would not be found.
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "A=1" << Values {{"A", "1"}};
        QTest::newRow("unicode") << "NAME=Café ₹" << Values {{"NAME", "Café ₹"}};
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(Values, expected);
        QCOMPARE(DotEnv::parse(text), expected);
    }

    void everyReadRaisesUntilLoaded()
    {
        DotEnv env;
        QVERIFY(!env.isLoaded());
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, env.get("A"));
        // A fallback covers a missing name, not a missing load.
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, env.get("A", QString("fallback")));
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, env.maybeGet("A"));
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, env.values());
    }

    void readsAfterLoading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".env.prod");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("API_BASE_URL=http://127.0.0.1:8080\nMQTT_PORT=1883\n");
        file.close();

        DotEnv env;
        env.load(path);
        QVERIFY(env.isLoaded());
        QCOMPARE(env.get("API_BASE_URL"), QString("http://127.0.0.1:8080"));
        QCOMPARE(env.get("MISSING", QString("x")), QString("x"));
        QCOMPARE(env.maybeGet("MISSING"), std::nullopt);
        // Written out because the message must be examined as well as the type: it has to name the
        // variable.
        try {
            env.get("MQTT_USERNAME");
            QFAIL("no error");
        } catch (const DotEnvError &error) {
            QVERIFY(QString(error.what()).contains("MQTT_USERNAME"));
        }
    }

    void failedLoadLeavesTheReaderNotLoaded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // Missing and empty carry the same content; only the create flag tells them apart.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("blank") << QByteArray(" \n\t\n") << true;
    }

    void failedLoadLeavesTheReaderNotLoaded()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString path = dir.filePath(".env.prod");
        if (create) {
            // Leaving this block closes the file, which flushes the content before load reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        DotEnv env;
        env.loadFromString("A=1"); // a failed load also forgets what was loaded before
        QVERIFY_THROWS_EXCEPTION(DotEnvError, env.load(path));
        QVERIFY(!env.isLoaded());
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, env.get("A"));
    }
};

QTEST_GUILESS_MAIN(TestDotEnv)
#include "tst_dotenv.moc"
