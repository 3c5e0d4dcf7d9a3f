#pragma once

#include "foundation/LxForm.h"

// The window shown while a lost connection is made again. For now the empty window that the program block makes
// and nothing shows: reconnecting is not built yet. Main thread only.
class TfrmReconnect : public TLxForm
{
public:
    explicit TfrmReconnect(QWidget* Owner = nullptr);
};
