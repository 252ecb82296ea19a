#pragma once

#include <QWidget>
#include <functional>

class ProgramTime;
class ProgressBar;
class QLabel;
class QTimer;
class QVersionNumber;

// "Version " and the major, minor and revision numbers: 4.0.1 gives
// "Version 4.0.1".
QString splashVersionLine(const QVersionNumber &version);

// The splash at start-up and, from the "About" menu entry, the About box.
// At start-up it loads the main window while on screen and closes once the
// load has returned and its ticks have run out (or the user has clicked or
// pressed a key); only then does it announce finished(), on which the main
// window is shown and enabled. It is a window of its own, so a disabled main
// window leaves it usable, and it never blocks the event loop.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int TickIntervalMs = 20;
    static constexpr int StartUpEndCount = 40;
    static constexpr int AboutEndCount = 160;

    // Runs the main window's load. False when the window is not to be shown:
    // the program restarts for the manifest, or it has been shut down.
    using WindowLoader = std::function<bool()>;

    explicit SplashScreen(const ProgramTime &time);

    // Shows the splash once. With aboutMode clear it runs loadMainWindow while
    // on screen; as About box the window is loaded already and the loader is
    // never called. aboutMode is cleared.
    void load(bool &aboutMode, const WindowLoader &loadMainWindow = {});

    // A termination signal: the splash closes at once and finished() never
    // comes, so no window is left behind.
    void abandon();

    int tickCounter() const { return m_tickCounter; }
    int endCount() const { return m_endCount; }
    // True once the splash has closed, whether it handed over or not.
    bool isClosed() const { return m_closed; }
    bool hasFinished() const { return m_finished; }

signals:
    // The splash has closed: show and enable the main window now. Delete the
    // splash only later (deleteLater), since this comes from its own handler.
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addLabel(const QString &name, const QString &text);
    void onTimer1Tick();
    void requestClose();
    void closeWhenReady();
    void unload(bool handOver);

    QTimer *m_timer1;
    ProgressBar *m_bar;
    QLabel *m_platformLabel = nullptr;
    int m_tickCounter = 0;
    int m_endCount = StartUpEndCount;
    bool m_loadStarted = false;
    bool m_loadReturned = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_finished = false;
};
