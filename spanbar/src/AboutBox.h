#pragma once

#include <QDialog>

namespace SpanBar {

// frmAbout: icon, name, version and maker; OK or Esc closes it.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent);
};

void ShowAboutBox(QWidget *parent);

}  // namespace SpanBar
