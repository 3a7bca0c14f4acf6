// The dialog that chooses an existing file to open. A typed name is found the
// way the programs find files: "\" taken as a separator and letters matched
// ignoring case, so "GENERAL.MDB" opens "general.mdb".
#pragma once

#include <QFileDialog>

namespace win {

class OpenFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenFileDialog(QWidget *parent = nullptr);

    // The file chosen, as it is named on disk; empty before a choice.
    QString chosenFile() const;

public slots:
    void accept() override;
};

} // namespace win
