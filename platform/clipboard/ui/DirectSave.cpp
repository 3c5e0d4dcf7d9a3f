/*
 * Passes the two halves of a direct save through one property on the drag's source window:
 * offerDirectSave() writes the suggested name there, directSaveTarget() reads what the drop target
 * put in its place, and endDirectSave() deletes it. Each call looks up connection, window and
 * atoms afresh, so nothing is kept here between calls, and each gives up early without an X11
 * connection or a selection owner.
 */
#include "platform/clipboard/ui/DirectSave.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::clipboard {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free() rather than
// delete.
struct FreeReply
{
    void operator()(void* Reply) const { std::free(Reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for a round trip to the X server. The 0 lets the server create an unknown name, so
// XCB_ATOM_NONE means that the request itself failed.
xcb_atom_t atom(xcb_connection_t* Connection, const char* Name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, uint16_t(qstrlen(Name)), Name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The drag's source window: Qt makes the window it names in its drag messages the owner of the XdndSelection.
xcb_window_t sourceWindow(xcb_connection_t* Connection)
{
    const xcb_atom_t selection = atom(Connection, "XdndSelection");
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// The property is named as the type.
QByteArray propertyName()
{
    return directSaveMimeType().toLatin1();
}

} // namespace

bool offerDirectSave(const QString& FileName)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const xcb_window_t window = sourceWindow(connection);
    if (window == XCB_WINDOW_NONE)
        return false;
    const QByteArray name = FileName.toUtf8();
    // Format 8 means single bytes, so the length counts UTF-8 bytes: "é.txt" has 5 characters but
    // is sent as 6.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, propertyName().constData()),
        atom(connection, "text/plain"), 8, uint32_t(name.size()), name.constData());
    // xcb only queues the change; without the flush the drop target could look before the name has
    // reached the server.
    xcb_flush(connection);
    return true;
}

QUrl directSaveTarget()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return {};
    const xcb_window_t window = sourceWindow(connection);
    if (window == XCB_WINDOW_NONE)
        return {};
    // A file URL is short; a longer value is no file this program saves.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection,
        xcb_get_property(
            connection, 0, window, atom(connection, propertyName().constData()), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    // The 4096 asked for counts 32-bit units, so up to 16384 bytes arrive and bytes_after tells of
    // more. A property that does not exist has format 0 and ends here too.
    if (!reply || reply->format != 8 || reply->bytes_after > 0)
        return {};
    QByteArray value(
        static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
    // Some targets end the address with a NUL or a line break.
    while (value.endsWith('\0'))
        value.chop(1);
    // If the target wrote nothing, the property still holds the offered name; "a.txt" has no
    // scheme, so it gives an empty URL.
    const QUrl url(QString::fromUtf8(value.trimmed()), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("file") ? url : QUrl();
}

void endDirectSave()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t window = sourceWindow(connection);
    if (window == XCB_WINDOW_NONE)
        return;
    xcb_delete_property(connection, window, atom(connection, propertyName().constData()));
    xcb_flush(connection);
}

} // namespace platform::clipboard
