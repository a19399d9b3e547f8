/*
 * Stores the loading flag and the error text, and signals only when a setter brings a different
 * value.
 */
#include "corvantakiosk/view_models/list_load_state.h"

namespace corvanta {

void ListLoadStateModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ListLoadStateModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace corvanta
