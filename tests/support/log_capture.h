#pragma once

#include "corvantakiosk/services/app_logger.h"

#include <QString>
#include <QStringList>

namespace kiosktest {

// Captures what the process writes to its console while it lives: every line that passes
// the kiosk's message handler (diag(), qDebug and friends, QML's console, the log's own
// entries), exactly as the handler writes it. Makes the kiosk's handler the message handler
// for that time and restores the previous one afterwards.
class LogCapture
{
public:
    LogCapture()
        : m_previous(qInstallMessageHandler(&corvanta::AppLogger::messageHandler))
    {
        corvanta::AppLogger::setConsoleTap(
            [this](QtMsgType, const QString &line) { m_lines << line; });
    }
    ~LogCapture()
    {
        corvanta::AppLogger::setConsoleTap({});
        qInstallMessageHandler(m_previous);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines written so far, in order; a line of several lines (an error entry with its
    // stack) is one element.
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    bool contains(const QString &text) const { return this->text().contains(text); }
    void clear() { m_lines.clear(); }

private:
    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace kiosktest
