#pragma once

#include <QString>

class TLxContact;

// How a contact travels to the server: its seven texts as one SITE argument of "key=value\&" pairs in the code page
// of the wire.
namespace mail {

// "email=..\&fname=..\&lname=..\&company=..\&wphone=..\&hphone=..\&mphone=..\&".
QString contactFields(const TLxContact& Contact);

// What in Text cannot travel in a contact's fields, for the contact dialog's refusal: "\&" (it would start a field
// of its own), a line break (the command would end there), or the characters the wire's code page cannot hold.
// Empty when Text can be sent.
QString unsendableContactText(const QString& Text);

} // namespace mail
