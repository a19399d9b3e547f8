#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <stdexcept>

namespace corvanta {

// The platform could not open a mail or telephone address.
class LaunchError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The support page's contact cards, one row each: e-mail, then telephone. `kind` is what
// SupportContacts::open() takes.
class SupportContactModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, ValueRole };

    explicit SupportContactModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// What the support and internet-status pages show and open: the region's support contacts for
// display, the company contacts of the app settings for the taps.
class SupportContacts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QAbstractListModel *cards READ cards CONSTANT)
public:
    explicit SupportContacts(QObject *parent = nullptr);

    QAbstractListModel *cards() { return &m_cards; }

    static QString supportPhone();
    static QString supportEmail();
    // "mailto:" and the company e-mail, as it is.
    static QString emailAddress();
    // "tel:" and the digits of the company telephone.
    static QString phoneAddress();

    // Asks the platform's URL launcher to open the address; raises LaunchError
    // "Could not launch <address>" when it reports failure.
    static QCoro::Task<void> _launchUrl(QString address);

    // The taps of the cards. A launch failure goes to the application's handler of uncaught
    // errors, which logs it; the page stays as it is.
    Q_INVOKABLE void openEmail();
    Q_INVOKABLE void openPhone();
    // The tap of a card by its kind ("email" or "phone"); any other kind does nothing.
    Q_INVOKABLE void open(const QString &kind);

signals:
    void launchFailed(const QString &message);

private:
    void launch(const QString &address);

    SupportContactModel m_cards;
};

} // namespace corvanta
