#pragma once

#include "client/ClientStart.h"
#include "foundation/ui/LxForm.h"

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

// The question for the language at the client's first start: one row per language of the configuration's
// translations list, the first selected. Its texts stay in English, since no language is chosen yet. Centred on
// the screen. Main thread only.
class TfrmLanguageSelection : public TLxForm
{
public:
    explicit TfrmLanguageSelection(QWidget* Owner = nullptr);

    QLabel* lblSelectLanguage = nullptr;
    QComboBox* cbLanguages = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    std::vector<client::TLanguageData> Languages; // the rows of cbLanguages, in order
    QString LanguageCode; // the code chosen with OK; '' when there was nothing to choose

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void btnOKClick();
};

// Asks for the language with TfrmLanguageSelection: the chosen code, or nothing when the user cancelled or
// closed the question.
std::optional<QString> SelectLanguage();
