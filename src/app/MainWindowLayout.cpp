#include "MainWindowLayout.h"

#include "MainForm.h"
#include "display/PlotSurface.h"
#include "display/StatusStrip.h"
#include "platform/AutoSizeLabel.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"
#include "platform/UpDown.h"

#include <spanbar/ScrollLong.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr int WindowWidthPixels = 800;

class Placer {
public:
    explicit Placer(const TwipsLayout &twips) : m_twips(twips) {}

    TwipsRect r(const QWidget *widget) const { return TwipsLayout::rect(widget); }
    int px() const { return m_twips.twipsX(1); }
    int py() const { return m_twips.twipsY(1); }

    void at(QWidget *widget, int left, int top) const { m_twips.move(widget, left, top); }
    void left(QWidget *widget, int value) const { at(widget, value, r(widget).top); }
    void top(QWidget *widget, int value) const { at(widget, r(widget).left, value); }
    void width(QWidget *widget, int value) const { m_twips.resize(widget, value, r(widget).height); }
    void height(QWidget *widget, int value) const { m_twips.resize(widget, r(widget).width, value); }

private:
    const TwipsLayout &m_twips;
};

}  // namespace

void LayoutMainWindow(MainForm &f, StatusStrip &statusStrip, const TwipsLayout &twips)
{
    const QWidget *scrollTime = f.scrollTime;
    const Placer p(twips);
    const auto R = [&](const QWidget *w) { return p.r(w); };

    const int innerWidth = twips.twipsX(WindowWidthPixels);
    twips.resize(f.window, innerWidth, R(f.window).height);

    p.at(f.frDisplay, R(f.lblOWName).width + 60, R(f.chkChGroup0).height + 120);
    p.width(f.frDisplay, innerWidth - R(f.frDisplay).left - 180);
    const TwipsRect plot = R(f.frDisplay);

    p.at(f.txtStatBox, plot.width - R(f.txtStatBox).width - 60, 60);

    // The strip, its frame and the replay bar follow the plot as the strip's
    // own layout puts them.
    statusStrip.LayoutStatusStrip();
    const TwipsRect strip = R(f.frTextDisplay);

    f.lineVertLevel->setPoints(plot.left - 90, f.lineVertLevel->y1(), plot.left, f.lineVertLevel->y2());

    const TwipsRect border = R(f.scrollBarBorder);

    p.at(f.txtRestoredScan, (plot.width - R(f.txtRestoredScan).width) / 2,
         (plot.height - R(f.txtRestoredScan).height) / 3);
    p.left(f.lblCount, plot.left);
    p.at(f.picLegend, plot.width / 2 - R(f.lblLegend).width / 2, 60);

    const int scrollTop = scrollTime ? R(scrollTime).top : strip.bottom();
    p.at(f.txtLLimit, plot.left - R(f.txtLLimit).width - 60, plot.bottom() - R(f.txtLLimit).height / 2);
    p.at(f.udLLimit, R(f.txtLLimit).left + p.px(), R(f.txtLLimit).top + p.py());
    p.height(f.udLLimit, R(f.txtLLimit).height - 30);
    p.at(f.txtULimit, plot.left - R(f.txtULimit).width - 60, plot.top - R(f.txtLLimit).height / 2);
    p.at(f.udULimit, R(f.txtULimit).left + p.px(), R(f.txtULimit).top + p.py());
    p.height(f.udULimit, R(f.txtULimit).height - 30);
    p.at(f.txtAtten, plot.left - R(f.txtAtten).width - 60, scrollTop);
    p.at(f.udAtten, R(f.txtAtten).left + p.px(), R(f.txtAtten).top + p.py());
    p.height(f.udAtten, R(f.txtAtten).height - 30);
    p.at(f.lblAtten, R(f.udAtten).left, R(f.txtAtten).bottom());

    p.at(f.txtFLLimit, plot.left, border.bottom() + 120);
    p.at(f.udFLLimit, R(f.txtFLLimit).right() - R(f.udFLLimit).width - p.px(), R(f.txtFLLimit).top + p.py());
    p.height(f.udFLLimit, R(f.txtFLLimit).height - 30);
    p.at(f.txtFULimit, plot.right() - R(f.txtFULimit).width, R(f.txtFLLimit).top);
    p.at(f.udFULimit, R(f.txtFULimit).left + p.px(), R(f.txtFULimit).top + p.py());
    p.height(f.udFULimit, R(f.txtFULimit).height - 30);

    const int buttonTop = border.bottom() + 120 - p.py();
    p.at(f.cmdClearAverages, R(f.udFULimit).left - R(f.cmdClearAverages).width - 60, buttonTop);
    QWidget *previous = f.cmdClearAverages;
    for (QWidget *button : {static_cast<QWidget *>(f.cmdClearPeaks), static_cast<QWidget *>(f.cmdGotoEnd),
                            static_cast<QWidget *>(f.cmdStopTest), static_cast<QWidget *>(f.cmdPauseTest),
                            static_cast<QWidget *>(f.cmdScan)}) {
        p.at(button, R(previous).left - R(button).width - 60, buttonTop);
        previous = button;
    }
    p.at(f.cmdConnect, plot.left + R(f.txtFLLimit).width + 120, buttonTop);
    p.at(f.cmdSetup, R(f.cmdConnect).right() + 60, R(f.cmdConnect).top);

    p.at(f.txtOWname, plot.left, R(f.cmdConnect).bottom() + 120);
    p.at(f.lblOWName, plot.left - R(f.lblOWName).width - 60, R(f.txtOWname).top);
    p.at(f.lblSerialNumber, R(f.txtOWname).right() + 60, R(f.lblOWName).top);
    p.at(f.txtSerialNumber, R(f.lblSerialNumber).right() + 60, R(f.txtOWname).top);
    p.at(f.txtOWmsg, plot.left, R(f.txtOWname).bottom() + 60);
    p.at(f.lblOWmsg, plot.left - R(f.lblOWmsg).width - 60, R(f.txtOWmsg).top);
    p.at(f.Command5, R(f.txtOWmsg).right() + 120, R(f.txtOWmsg).top);

    const int optionsTop = R(f.txtSerialNumber).top;
    p.at(f.chkShowPeaks, R(f.cmdClearPeaks).left, optionsTop);
    p.at(f.chkShowAverages, R(f.cmdClearAverages).left, optionsTop);
    p.at(f.chkLine, R(f.udFULimit).left, optionsTop);
    p.at(f.chkRunForever, R(f.txtFLLimit).left, optionsTop);
    p.at(f.txtForeverFileName, R(f.chkRunForever).right(), R(f.chkRunForever).top);
    // The speed pair goes one row lower than the run-forever pair so that
    // neither covers the other.
    p.at(f.lblSpeed, R(f.txtFLLimit).left, R(f.txtOWmsg).top);
    p.at(f.scrlSpeed, R(f.lblSpeed).right() + 60, R(f.txtOWmsg).top);
    // The port caption follows the Setup button, which stands where the
    // caption's own rule would put it.
    p.at(f.lblCurrentComPort, R(f.cmdSetup).right() + 120,
         R(f.cmdConnect).top + (R(f.cmdConnect).height - R(f.lblCurrentComPort).height) / 2);
    p.at(f.chkSpectrum, R(f.chkShowPeaks).left, R(f.txtOWmsg).top);
    p.at(f.chkChannel, R(f.chkShowAverages).left, R(f.chkSpectrum).top);
    p.at(f.txtUDChanNum, R(f.chkChannel).right() + 120, R(f.chkChannel).top);
    p.at(f.udChanNum, R(f.txtUDChanNum).right() - R(f.udChanNum).width, R(f.txtUDChanNum).top + p.py());
    p.height(f.udChanNum, R(f.txtUDChanNum).height - 30);
    p.at(f.cmdClose, plot.right() - R(f.cmdClose).width, R(f.txtOWmsg).top);

    // The hand-driven terminal row sits under everything else.
    const int terminalTop = R(f.cmdClose).bottom() + 120;
    p.at(f.txtTerm, plot.left, terminalTop);
    p.at(f.txtTerm2, R(f.txtTerm).right() + 60, terminalTop);
    p.at(f.Command8, R(f.txtTerm2).right() + 60,
         terminalTop - (R(f.Command8).height - R(f.txtTerm).height) / 2);
    p.at(f.cmdConnect1, R(f.Command8).right() + 60, R(f.Command8).top);

    twips.resize(f.window, innerWidth, R(f.cmdConnect1).bottom() + 120);
}
