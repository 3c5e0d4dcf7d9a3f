/*
 * Hands the parent to QObject, which then owns the pane.
 */
#include "platform/web/WebPane.h"

namespace platform::web {

WebPane::WebPane(QObject* parent)
    : QObject(parent)
{
}

WebPane::~WebPane() = default;

} // namespace platform::web
