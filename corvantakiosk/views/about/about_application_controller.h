#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class ApiService;

// What the about page shows: the application's version and the supplier's name, e-mail and
// website from the back-office's app settings. Made by the page and dies with it; both loads
// start when the page starts, and each answer updates the texts once. The settings come through
// the registered REST client; without one the company texts stay "Loading...".
class AboutApplicationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY textsChanged)
    Q_PROPERTY(QString nameText READ nameText NOTIFY textsChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY textsChanged)
    Q_PROPERTY(QString websiteText READ websiteText NOTIFY textsChanged)
public:
    explicit AboutApplicationController(QObject *parent = nullptr);
    AboutApplicationController(ApiService *api, QObject *parent);

    QString versionText() const { return m_versionText; }
    QString nameText() const { return m_nameText; }
    QString emailText() const { return m_emailText; }
    QString websiteText() const { return m_websiteText; }

    // The address a tap on the website entry opens: "https://" is put in front of a website
    // that does not begin with "http".
    static QString websiteAddress(const QString &website);

    Q_INVOKABLE void start();
    Q_INVOKABLE void openEmail();
    Q_INVOKABLE void openWebsite();

signals:
    void textsChanged();

private:
    void _loadAppInfo();
    QCoro::Task<void> _loadCompanyInfo();

    ApiService *m_api = nullptr;
    QString m_versionText;
    QString m_nameText;
    QString m_emailText;
    QString m_websiteText;
    bool m_started = false;
};

} // namespace corvanta
