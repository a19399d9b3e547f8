#pragma once

#include "corvantakiosk/models/branch_model.h"
#include "platform/registry/service_registry.h"

#include <QObject>
#include <QVariant>

#include <optional>

namespace corvanta {

// Turns the branch details route's argument (a map of the branch's fields) into a branch and
// holds the page's loading and error state. It lives as long as the page that registered it.
class BranchDetailsController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
public:
    // `argument`: the route's navigation argument; none counts as an empty map.
    explicit BranchDetailsController(QVariant argument, QObject *parent = nullptr);

    void onInit() override;

    // Builds the branch from the argument, or sets the error message; clears the loading flag
    // and notifies in every case.
    void loadBranchDetails();

    const std::optional<BranchModel> &branch() const { return m_branch; }
    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_errorMessage; }

    // The branch map that the argument gives (the keys the page reads, the distance as a
    // number); raises core::json::JsonTypeError for a value of the wrong kind or a distance
    // text that is not a number, std::invalid_argument for an argument that is not a map, and
    // returns none when it names no branch id.
    static std::optional<core::json::Json> branchMapOf(const QVariant &argument);

signals:
    void changed();

private:
    QVariant m_argument;
    std::optional<BranchModel> m_branch;
    bool m_loading = true;
    QString m_errorMessage;
};

} // namespace corvanta
