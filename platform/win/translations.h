// The Chinese texts of Qt's own dialogs and buttons (the file dialogs, the
// Yes, No, Cancel and OK buttons of message boxes), so that a Chinese program
// does not show them in English.
#pragma once

class QApplication;

namespace win {

// Loads Qt's Chinese (simplified) translations into the application. False
// when they cannot be found, which leaves the texts in English.
bool installChineseTranslations(QApplication &app);

} // namespace win
