#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Asks whether to quit while a scan is active. It never blocks: the answer
// is left for the main window's poll, and the window hides itself once the
// user has decided. It is a window of its own, not a child of the main
// window, so disabling the main window leaves it usable.
class QuitDialog : public QWidget {
    Q_OBJECT
public:
    explicit QuitDialog(QWidget *mainWindow);

    // Centres the dialog over the given widget; call it once shown, when
    // the frame is known.
    void centreOver(const QWidget *plot);

signals:
    void answered(bool quit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void answer(bool quit);

    QWidget *m_mainWindow;
    QLabel *m_heading;
    QLabel *m_question;
    QPushButton *m_yes;
    QPushButton *m_no;
};
