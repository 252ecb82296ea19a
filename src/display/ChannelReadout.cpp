/*
 * Shows the step under the pointer in a box on the plot, and the pointer's height with a level
 * marker. Each move passes through stages in onPlotMouseMoved(): the marker, then the gate, the
 * box's position and finally its text, and a stage whose needs are not met ends the move there. A
 * left click on the plot switches between following and staying put and brings the box back; a
 * left click on the box, caught by the event filter, hides it. Positions are in twips, while the
 * text is measured in pixels.
 */
#include "ChannelReadout.h"

#include "model/PlotGeometry.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// In twips, unlike the two pixel constants below.
constexpr int RightMargin = 60;
// Pixels between the last line and the box's lower border.
constexpr int BottomGapPixels = 2;
// Applies to each side, so fitBoxToText() counts it twice.
constexpr int DocumentMarginPixels = 1;

// The widest lines the band's steps and levels give.
const QStringList WidestLines{QStringLiteral("Freq: 934.2 mHz"), QStringLiteral("Last: -199"),
                              QStringLiteral("Peak: -199"), QStringLiteral("Ave: -199.9"),
                              QStringLiteral("DISABLED")};

}  // namespace

// The layout is kept by reference and must outlive the readout. The box and the marker are used
// right away, so neither may be null.
ChannelReadout::ChannelReadout(const TwipsLayout &twips, const ReadoutControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips), m_controls(controls)
{
    makeDisplayOnly();
    fitBoxToText();
    showText(readoutBlankText());
    // The marker has no height to stand at until the pointer gives it one.
    m_controls.levelMarker->hide();
}

void ChannelReadout::makeDisplayOnly()
{
    QPlainTextEdit *box = m_controls.box;
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->setFocusPolicy(Qt::NoFocus);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(DocumentMarginPixels);
    box->viewport()->setCursor(Qt::ArrowCursor);
    box->setToolTip(QStringLiteral("Click to hide Channel Readout"));
    // The mouse events of a text box go to its viewport, so the filter belongs there and not on
    // the box.
    box->viewport()->installEventFilter(this);
    m_boxViewport = box->viewport();
}

// The box keeps its designed size unless the font needs more room: the
// four lines must show whole, clear of the lower border.
void ChannelReadout::fitBoxToText()
{
    QPlainTextEdit *box = m_controls.box;
    // A style sheet may set another font; polishing applies it before the font is measured.
    box->ensurePolished();
    const QFontMetricsF metrics(box->font());
    qreal widest = 0;
    for (const QString &line : WidestLines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The larger of the two values is used, since a font's line spacing can be smaller than its
    // height.
    const int lineHeight = static_cast<int>(std::ceil(std::max(metrics.lineSpacing(), metrics.height())));
    const int frame = 2 * box->frameWidth();
    const int margin = 2 * DocumentMarginPixels;
    const int cursorWidth = 2;
    const int neededWidth = static_cast<int>(std::ceil(widest)) + frame + margin + cursorWidth;
    // With 16 pixel lines and a 1 pixel frame this is 64 + 2 + 2 + 2 = 70 pixels.
    const int neededHeight = 4 * lineHeight + frame + margin + BottomGapPixels;

    const TwipsRect designed = TwipsLayout::rect(box);
    // Width and height are compared separately, so one can grow while the other keeps its designed
    // size.
    m_twips.resize(box, std::max(designed.width, m_twips.twipsX(neededWidth)),
                   std::max(designed.height, m_twips.twipsY(neededHeight)));
}

// The box keeps its text until the next pointer move reads from the new source. The geometry is
// held as a plain pointer and has to stay valid while it is set.
void ChannelReadout::setSource(ReadoutSource source)
{
    m_source = std::move(source);
}

void ChannelReadout::park(int plotWidth)
{
    const TwipsRect box = TwipsLayout::rect(m_controls.box);
    // Only the left edge changes: a plot 9000 wide and a box 1800 wide give 7140.
    m_twips.move(m_controls.box, plotWidth - box.width - RightMargin, box.top);
}

QWidget *ChannelReadout::plot() const
{
    return m_controls.box->parentWidget();
}

void ChannelReadout::onPlotMouseMoved(QPoint twips)
{
    LineShape *marker = m_controls.levelMarker;
    if (QWidget *shownOn = plot()) {
        // The marker lies in the plot's parent, so the plot's top is added: a top of 300 and a
        // pointer at 1200 give 1500. Its horizontal ends stay as they are.
        const int y = TwipsLayout::rect(shownOn).top + twips.y();
        marker->setPoints(marker->x1(), y, marker->x2(), y);
        marker->show();
    }

    if (!m_source.gate)
        return;
    const ReadoutGate gate = m_source.gate();
    // A closed gate leaves the box's place and text alone, but the marker has already moved.
    if (!readoutFollowsGate(gate))
        return;

    if (m_readoutFollowsPointer && plot()) {
        const TwipsRect box = TwipsLayout::rect(m_controls.box);
        const int plotWidth = TwipsLayout::rect(plot()).width;
        m_twips.move(m_controls.box, readoutLeft(twips.x(), plotWidth, box.width),
                     readoutTop(twips.y(), box.height, m_twips.tppy()));
    }

    // The box may have moved by now even if no text can be worked out; it then keeps its last
    // text.
    if (!m_source.geometry || m_source.geometry->StepWidth <= 0 || !readoutHasValues(gate))
        return;
    const int step = readoutStep(twips.x(), m_source.geometry->StepWidth, m_source.geometry->LowBandSteps);
    std::optional<SpectrumEntry> entry;
    // A step outside the store is never asked for; readoutText() then gets an empty entry.
    if (isStepIndex(step) && m_source.entryAt)
        entry = m_source.entryAt(step);
    showText(readoutText(step, entry, gate.scanActive));
}

void ChannelReadout::onPlotMouseReleased(Qt::MouseButton button, QPoint, QPoint globalPosition)
{
    if (button == Qt::LeftButton) {
        // The box does not jump on the click; when following is switched on, it moves with the
        // next pointer move that passes the gate.
        m_readoutFollowsPointer = !m_readoutFollowsPointer;
        m_controls.box->show();
    } else if (button == Qt::RightButton) {
        emit displayMenuRequested(globalPosition);
    }
}

void ChannelReadout::showText(const QString &text)
{
    // text() returns the original with its CR LF breaks; only the copy for the box is changed.
    m_text = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A closing line break would only add an empty line below the last.
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    m_controls.box->setPlainText(shown);
    // The scroll bars are hidden, so the user could not bring a scrolled first line back.
    m_controls.box->verticalScrollBar()->setValue(0);
}

// The box only shows: no button reaches the text, the plot or a paste; a
// click hides it.
bool ChannelReadout::eventFilter(QObject *watched, QEvent *event)
{
    // The box may be part way through its destruction: only the pointer is
    // compared.
    if (watched != m_boxViewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_controls.box->hide();
        // Releases of the other buttons are swallowed too, so a right click on the box does not
        // open the plot's display menu.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return true;
    default: return QObject::eventFilter(watched, event);
    }
}
