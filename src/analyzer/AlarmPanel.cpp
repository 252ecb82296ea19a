/*
 * Holds one optional limit mask and the alarm events of one recording, and shows both. The user's
 * changes to the mask end in setMask, which stores the origin, redraws through showMask and then
 * emits maskChanged; showMask alone redraws without a signal. The rule's spin boxes are output and
 * input at once, so m_showingRule keeps a redraw from being taken for an edit. A mask from a
 * recording comes later, in onStatisticsLoaded, with the choices kept in members meanwhile. Events
 * go to the table, to m_events and to m_spans, of which only the spans keep them all.
 */
#include "analyzer/AlarmPanel.h"

#include "alarms/MaskFile.h"
#include "analyzer/ElidedLabel.h"
#include "analyzer/TableItems.h"
#include "platform/Formats.h"
#include "recordings/EventsFile.h"
#include "recordings/SidecarFiles.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order matches the header texts given to setUpAnalyzerTable in the constructor; a column
// moved or added here has to be moved or added there too.
enum Column {
    TimeColumn,
    KindColumn,
    GroupColumn,
    MhzColumn,
    DbmColumn,
    MaskColumn,
    PassesColumn,
    DurationColumn
};

// A group outside the band's table gives an empty name, so an event that carries one still gets
// its row.
QString groupName(int group)
{
    return group >= 0 && group < int(Band::ChannelGroups.size())
               ? QString::fromLatin1(Band::ChannelGroups[size_t(group)].name)
               : QString();
}

// The mask in a few words: "3 points", "Grp 3 at -90 dBm", "flat at -90 dBm".
QString maskSummary(const LimitMask &mask)
{
    QStringList parts;
    const std::vector<MaskPoint> &points = mask.points();
    // A single point holds across the band and reads as flat, several read as a line. Group levels
    // follow, joined by commas; a mask with neither gives an empty text.
    if (points.size() == 1)
        parts << QObject::tr("flat at %1 dBm").arg(QString::fromLatin1(shortestDecimal(points.front().dbm)));
    else if (!points.empty())
        parts << QObject::tr("a line of %n point(s)", nullptr, int(points.size()));
    for (size_t group = 0; group < mask.groupLevels().size(); ++group)
        if (const std::optional<double> dbm = mask.groupLevels()[group])
            parts << QObject::tr("%1 at %2 dBm")
                         .arg(groupName(int(group)), QString::fromLatin1(shortestDecimal(*dbm)));
    return parts.join(QStringLiteral(", "));
}

QString eventTimeText(const AlarmEvent &event)
{
    return event.time ? event.time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

}  // namespace

// The widgets are made without a parent and get this panel as theirs when their layouts join the
// outer one. The menu is in no layout, and setMenu does not take ownership, so it is given the
// panel directly.
AlarmPanel::AlarmPanel(QWidget *parent)
    : QWidget(parent), m_loadButton(new QPushButton(tr("Load Mask..."))),
      m_saveButton(new QPushButton(tr("Save Mask..."))), m_makeButton(new QPushButton(tr("Make Mask"))),
      m_clearButton(new QPushButton(tr("No Mask"))), m_makeMenu(new QMenu(this)),
      m_maskState(new ElidedLabel), m_eventsState(new ElidedLabel), m_ruleText(new QLabel),
      m_kSpin(new QSpinBox), m_mSpin(new QSpinBox), m_cSpin(new QSpinBox), m_hSpin(new QDoubleSpinBox),
      m_table(new QTableWidget)
{
    m_loadButton->setObjectName(QStringLiteral("cmdLoadMask"));
    m_saveButton->setObjectName(QStringLiteral("cmdSaveMask"));
    m_makeButton->setObjectName(QStringLiteral("cmdMakeMask"));
    m_clearButton->setObjectName(QStringLiteral("cmdNoMask"));
    m_maskState->setObjectName(QStringLiteral("lblMask"));
    m_ruleText->setObjectName(QStringLiteral("lblMaskRule"));
    m_ruleText->setWordWrap(true);
    m_eventsState->setObjectName(QStringLiteral("lblAlarmEvents"));
    m_kSpin->setObjectName(QStringLiteral("udMaskK"));
    m_mSpin->setObjectName(QStringLiteral("udMaskM"));
    m_cSpin->setObjectName(QStringLiteral("udMaskC"));
    m_hSpin->setObjectName(QStringLiteral("udMaskH"));
    m_table->setObjectName(QStringLiteral("tblAlarms"));
    // setValue clamps silently to these ranges, so showRule shows a rule as it stands only while
    // its values fit them.
    m_kSpin->setRange(1, AlarmRule::LongestWindow);
    m_mSpin->setRange(1, AlarmRule::LongestWindow);
    m_cSpin->setRange(1, AlarmRule::LongestEnd);
    m_hSpin->setRange(0, AlarmRule::WidestEndMarginDb);
    m_hSpin->setDecimals(1);
    m_hSpin->setSuffix(tr(" dB"));
    m_kSpin->setToolTip(tr("K: the passes above the mask, among the last M, that begin an alarm"));
    m_mSpin->setToolTip(tr("M: the passes the K are counted over"));
    m_cSpin->setToolTip(tr("C: the passes in a row below the mask by H that end an alarm"));
    m_hSpin->setToolTip(tr("H: how far below the mask a pass must stay to count towards the end"));
    m_makeButton->setMenu(m_makeMenu);
    buildMakeMenu();

    // The mask and its rule on the left, the events beside them, so the tab takes no more height
    // than the others.
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_loadButton, 0, 0);
    buttons->addWidget(m_saveButton, 0, 1);
    buttons->addWidget(m_makeButton, 1, 0);
    buttons->addWidget(m_clearButton, 1, 1);
    // The letters of the mask file's keys, short enough to leave the events most of the width; the
    // rule in words beneath them.
    auto *rule = new QGridLayout;
    rule->addWidget(new QLabel(tr("K")), 0, 0);
    rule->addWidget(m_kSpin, 0, 1);
    rule->addWidget(new QLabel(tr("of M")), 0, 2);
    rule->addWidget(m_mSpin, 0, 3);
    rule->addWidget(new QLabel(tr("C")), 1, 0);
    rule->addWidget(m_cSpin, 1, 1);
    rule->addWidget(new QLabel(tr("H")), 1, 2);
    rule->addWidget(m_hSpin, 1, 3);
    auto *maskColumn = new QVBoxLayout;
    maskColumn->addLayout(buttons);
    maskColumn->addWidget(m_maskState);
    maskColumn->addLayout(rule);
    maskColumn->addWidget(m_ruleText);
    maskColumn->addStretch();
    setUpAnalyzerTable(m_table, {tr("Time"), tr("Event"), tr("Group"), tr("MHz"), tr("dBm"), tr("Mask dBm"),
                                 tr("Passes"), tr("Duration")});
    m_table->setToolTip(tr("Click an event to show its first pass in both windows"));
    auto *eventsColumn = new QVBoxLayout;
    eventsColumn->addWidget(m_eventsState);
    eventsColumn->addWidget(m_table, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(maskColumn);
    layout->addLayout(eventsColumn, 1);

    connect(m_loadButton, &QPushButton::clicked, this, &AlarmPanel::chooseMaskFile);
    connect(m_saveButton, &QPushButton::clicked, this, &AlarmPanel::chooseSavePath);
    connect(m_clearButton, &QPushButton::clicked, this, [this] { setMask(std::nullopt, {}); });
    // The slot takes no argument: whichever box changed, it reads all four again.
    for (QSpinBox *spin : {m_kSpin, m_mSpin, m_cSpin})
        connect(spin, &QSpinBox::valueChanged, this, &AlarmPanel::onRuleEdited);
    connect(m_hSpin, &QDoubleSpinBox::valueChanged, this, &AlarmPanel::onRuleEdited);
    // The pass is read from the row's own item, whichever column was clicked, so the click does
    // not rely on row numbers matching positions in m_events.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row) {
        if (const QTableWidgetItem *item = m_table->item(row, PassesColumn))
            emit passRequested(item->data(Qt::UserRole).toLongLong());
    });
    connect(&m_statisticsLoader, &ReferenceLoader::loaded, this, &AlarmPanel::onStatisticsLoaded);
    // Brings labels, buttons and spin boxes into the state for no mask. The boxes are connected by
    // now and their first values do reach onRuleEdited, which m_showingRule turns away.
    showMask(std::nullopt);
    showEventsState();
}

void AlarmPanel::buildMakeMenu()
{
    m_makeMenu->addAction(tr("Flat Level..."), this, &AlarmPanel::askFlatLevel)
        ->setObjectName(QStringLiteral("actMaskFlat"));
    m_makeMenu->addAction(tr("Level per Group..."), this, &AlarmPanel::askGroupLevels)
        ->setObjectName(QStringLiteral("actMaskGroups"));
    m_makeMenu->addAction(tr("From a Recording..."), this, &AlarmPanel::askRecording)
        ->setObjectName(QStringLiteral("actMaskRecording"));
}

void AlarmPanel::showMask(const std::optional<LimitMask> &mask)
{
    // saveMask and onStatisticsLoaded pass m_mask itself to have only the texts written again.
    m_mask = mask;
    // setMask and saveMask set the origin before they call this. A mask that arrives here while
    // none is known is labelled as the one in use.
    if (m_origin.isEmpty() && mask)
        m_origin = tr("In use");
    m_maskState->setFullText(mask ? tr("%1: %2").arg(m_origin, maskSummary(*mask))
                                  : tr("No mask: load one, or make one, to be told of new carriers."));
    m_saveButton->setEnabled(mask.has_value());
    m_clearButton->setEnabled(mask.has_value());
    showRule();
}

// Without a mask the boxes show the default rule, disabled, and the rule in words is left empty.
void AlarmPanel::showRule()
{
    const AlarmRule rule = m_mask ? m_mask->rule() : AlarmRule{};
    // Each setValue below may emit valueChanged. Without the flag onRuleEdited would read a
    // mixture of old and new values and set it as the user's rule.
    m_showingRule = true;
    // The minimum left by the rule before must go first: with an earlier K of 5, a new window of 3
    // would be clamped to 5.
    m_mSpin->setMinimum(1);
    m_kSpin->setValue(rule.beginPasses);
    m_mSpin->setValue(rule.beginWindow);
    // Set again only after M has its value, so that M cannot be turned below K: a rule of 3 of 5
    // lets M go down to 3.
    m_mSpin->setMinimum(rule.beginPasses);
    m_cSpin->setValue(rule.endPasses);
    m_hSpin->setValue(rule.endMarginDb);
    m_showingRule = false;
    for (QWidget *spin : std::initializer_list<QWidget *>{m_kSpin, m_mSpin, m_cSpin, m_hSpin})
        spin->setEnabled(m_mask.has_value());
    QString words = alarmRuleText(rule) + u'.';
    // The full stop added above means there is a first character to write, even for an empty rule
    // text.
    words[0] = words[0].toUpper();
    m_ruleText->setText(m_mask ? words : QString());
}

// Builds a whole rule from the four boxes and sets a copy of the mask that carries it, under the
// same origin. An unsound rule is left in the boxes and the mask keeps its former one.
void AlarmPanel::onRuleEdited()
{
    if (m_showingRule || !m_mask)
        return;
    // M never below K, so the rule stays sound as it is typed.
    m_mSpin->setMinimum(m_kSpin->value());
    AlarmRule rule;
    rule.beginPasses = m_kSpin->value();
    rule.beginWindow = m_mSpin->value();
    rule.endPasses = m_cSpin->value();
    rule.endMarginDb = m_hSpin->value();
    // Raising M's minimum above can change M and run this slot again from within: with M at 5, K
    // going from 3 to 6 lifts M to 6, and the inner call sets the rule 6 of 6. The outer call then
    // finds its rule equal to the mask's and stops here, so the change is announced once.
    if (rule == m_mask->rule() || !ruleProblem(rule).isEmpty())
        return;
    LimitMask mask = *m_mask;
    mask.setRule(rule);
    setMask(mask, m_origin);
}

// The origin comes first because showMask writes it into the label, and the signal last, so that a
// receiver asking mask() gets the new one.
void AlarmPanel::setMask(const std::optional<LimitMask> &mask, const QString &origin)
{
    m_origin = origin;
    showMask(mask);
    emit maskChanged(m_mask);
}

// Nothing is touched until the file has been read in full: on an error the mask, its origin and
// the directory stay, and a box tells why.
bool AlarmPanel::loadMask(const QString &path)
{
    const MaskFileResult result = readLimitMaskFile(path);
    if (!result.mask) {
        refuse(tr("Load Mask"), tr("The mask was not loaded: %1").arg(result.error.text()));
        return false;
    }
    m_maskDirectory = QFileInfo(path).absolutePath();
    setMask(result.mask, QFileInfo(path).fileName());
    return true;
}

// Without a mask this returns false and opens no box; the Save button is disabled in that state.
bool AlarmPanel::saveMask(const QString &path)
{
    if (!m_mask)
        return false;
    // Written whole or not at all: a recorder may read the file at any moment.
    QSaveFile file(path);
    // The chain stops at the first step that fails, so errorString() speaks of that step. A
    // failure before commit() leaves a file already at the path as it was.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(limitMaskText(*m_mask, {tr("Made in the analyzer: %1").arg(maskSummary(*m_mask))})) < 0
        || !file.commit()) {
        refuse(tr("Save Mask"), tr("The mask was not saved to %1: %2").arg(path, file.errorString()));
        return false;
    }
    m_maskDirectory = QFileInfo(path).absolutePath();
    // Saving changes where the mask is said to come from, not the mask, so this goes through
    // showMask and emits no maskChanged.
    m_origin = QFileInfo(path).fileName();
    showMask(m_mask);
    return true;
}

void AlarmPanel::makeFlatMask(double dbm)
{
    // A level of -90 is then labelled "made: flat at -90 dBm".
    setMask(flatMask(dbm), tr("made"));
}

void AlarmPanel::makeGroupMask(const GroupMaskLevels &levels)
{
    setMask(groupMask(levels), tr("made"));
}

// Returns as soon as the load has begun; the mask in use stays in force until onStatisticsLoaded
// replaces it. The loader is given only the path, so the statistic and the margin wait in members,
// where they also preset the next askRecording dialog.
void AlarmPanel::makeMaskFromRecording(const QString &path, MaskStatistic statistic, double marginDb)
{
    m_statistic = statistic;
    m_marginDb = marginDb;
    m_maskState->setFullText(tr("Reading %1...").arg(QFileInfo(path).fileName()));
    m_statisticsLoader.load(path);
}

// Two failures share one way out: the recording could not be read, or it was read and no step had
// a level. In both, mask is still empty after the first block.
void AlarmPanel::onStatisticsLoaded(const ReferenceLoad &load)
{
    std::optional<LimitMask> mask;
    if (load.reference)
        mask = maskFromLevels(m_statistic == MaskStatistic::Percentile90 ? load.reference->percentile
                                                                         : load.reference->strongest,
                              m_marginDb);
    if (!mask) {
        // The label still says that the recording is being read; showing the unchanged mask puts
        // its own text back.
        showMask(m_mask);
        refuse(tr("Make Mask"), tr("No mask was made from %1: %2")
                                    .arg(QFileInfo(load.path).fileName(),
                                         load.reference ? tr("it measured no step") : load.error));
        return;
    }
    // The origin names how the mask was made, such as "maximum of a.dat + 6 dB", and stays in the
    // label when the rule is edited later.
    const QString statistic =
        m_statistic == MaskStatistic::Percentile90 ? tr("90th percentile") : tr("maximum");
    setMask(mask, tr("%1 of %2 + %3 dB")
                      .arg(statistic, QFileInfo(load.path).fileName(),
                           QString::fromLatin1(shortestDecimal(m_marginDb))));
}

// Returns while the box is still open, so a caller goes on at once and must not count on an
// answer. The box deletes itself when it is closed.
void AlarmPanel::refuse(const QString &title, const QString &text)
{
    // Not modal to the program: the scan goes on behind it.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("msgAlarmMask"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AlarmPanel::chooseMaskFile()
{
    auto *dialog =
        new QFileDialog(this, tr("Load Mask"), m_maskDirectory, tr("Masks (*.mask);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The connection drops loadMask's result, which is no loss, as loadMask opens its own box on a
    // failure.
    connect(dialog, &QFileDialog::fileSelected, this, &AlarmPanel::loadMask);
    dialog->open();
}

void AlarmPanel::chooseSavePath()
{
    auto *dialog =
        new QFileDialog(this, tr("Save Mask"), m_maskDirectory, tr("Masks (*.mask);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one, so the file is found again under the dialog's
    // first filter.
    dialog->setDefaultSuffix(QStringLiteral("mask"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &AlarmPanel::saveMask);
    dialog->open();
}

void AlarmPanel::askFlatLevel()
{
    auto *dialog = new QInputDialog(this);
    dialog->setWindowTitle(tr("Flat Mask"));
    dialog->setLabelText(tr("Level across the band (recorded dBm):"));
    dialog->setInputMode(QInputDialog::DoubleInput);
    // flatMask passes the level on as it is, without the clamp of maskFromLevels, so this range is
    // what holds it inside a mask's limits.
    dialog->setDoubleRange(LimitMask::WeakestDbm, LimitMask::StrongestDbm);
    dialog->setDoubleDecimals(1);
    dialog->setDoubleValue(-90);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QInputDialog::doubleValueSelected, this, &AlarmPanel::makeFlatMask);
    dialog->open();
}

// Makes one line edit per channel group in the band's order, so an edit's position in the vector
// is its group's number, and fills in the levels the present mask has.
void AlarmPanel::askGroupLevels()
{
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Mask per Group"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *form = new QFormLayout(dialog);
    form->addRow(new QLabel(tr("Each group's level in recorded dBm; a group left empty is not watched.")));
    std::vector<QLineEdit *> edits;
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group) {
        auto *edit = new QLineEdit;
        edit->setPlaceholderText(tr("not watched"));
        if (m_mask && m_mask->groupLevels()[group])
            edit->setText(QString::fromLatin1(shortestDecimal(*m_mask->groupLevels()[group])));
        form->addRow(groupName(int(group)), edit);
        edits.push_back(edit);
    }
    auto *problem = new QLabel;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(problem);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The lambda copies the vector of pointers. The edits belong to the dialog, which is also the
    // connection's context, so it cannot run after they are gone.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, edits, problem] {
        // Starts with no level for each group, so one whose edit is left empty stays unwatched.
        GroupMaskLevels levels{};
        bool any = false;
        for (size_t group = 0; group < edits.size(); ++group) {
            const QString text = edits[group]->text().trimmed();
            if (text.isEmpty())
                continue;
            bool number = false;
            const double dbm = text.toDouble(&number);
            if (!number || dbm < LimitMask::WeakestDbm || dbm > LimitMask::StrongestDbm) {
                // Returning without accept() keeps the dialog open with the texts as typed.
                problem->setText(tr("%1: a level from -200 to 0 dBm").arg(groupName(int(group))));
                return;
            }
            levels[group] = dbm;
            any = true;
        }
        if (!any) {
            problem->setText(tr("Give at least one group a level."));
            return;
        }
        makeGroupMask(levels);
        dialog->accept();
    });
    dialog->open();
}

// Asks in two dialogs, one after the other: first for the statistic and the margin, then for the
// file. Cancelling either changes nothing, since the members are set only by
// makeMaskFromRecording.
void AlarmPanel::askRecording()
{
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Mask from a Recording"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *statistic = new QComboBox;
    statistic->addItems({tr("90th percentile of its last levels"), tr("Maximum of its last levels")});
    // Index 0 is the percentile and 1 the maximum, in the order of addItems; the lambda below
    // reads the index back the same way.
    statistic->setCurrentIndex(m_statistic == MaskStatistic::Percentile90 ? 0 : 1);
    auto *margin = new QDoubleSpinBox;
    margin->setRange(0, 100);
    margin->setDecimals(1);
    margin->setSuffix(tr(" dB"));
    margin->setValue(m_marginDb);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Choose Recording..."));
    auto *form = new QFormLayout(dialog);
    form->addRow(tr("Each step at its"), statistic);
    form->addRow(tr("plus a margin of"), margin);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, statistic, margin] {
        // Both choices are copied out before accept() closes the dialog that owns the two widgets.
        // The file dialog outlives it, so its lambda captures the values.
        const MaskStatistic chosen =
            statistic->currentIndex() == 0 ? MaskStatistic::Percentile90 : MaskStatistic::Strongest;
        const double marginDb = margin->value();
        dialog->accept();
        // The parent is the panel and not the dialog just closed, which would take the file dialog
        // with it when it is deleted.
        auto *files =
            new QFileDialog(this, tr("Mask from a Recording"), QFileInfo(m_recordingPath).absolutePath(),
                            tr("Recordings (*.dat);;All files (*)"));
        files->setAcceptMode(QFileDialog::AcceptOpen);
        files->setFileMode(QFileDialog::ExistingFile);
        files->setAttribute(Qt::WA_DeleteOnClose);
        connect(files, &QFileDialog::fileSelected, this, [this, chosen, marginDb](const QString &path) {
            makeMaskFromRecording(path, chosen, marginDb);
        });
        files->open();
    });
    dialog->open();
}

// Clears all that belongs to the recording before, then fills it from the events file. An empty
// path means no recording: the lists stay empty, and the state line and eventsChanged still
// follow.
void AlarmPanel::showRecordingEvents(const QString &recordingPath)
{
    m_recordingPath = recordingPath;
    m_events.clear();
    m_eventCount = 0;
    m_spans.clear();
    m_eventsProblem.clear();
    m_table->setRowCount(0);
    if (!recordingPath.isEmpty()) {
        const QString eventsPath = sidecarPaths(recordingPath).events;
        const EventsReading reading = readRecordingEvents(eventsPath);
        // No events file is no alarm: a recording made before alarms, or by a scan without a mask.
        if (reading.file.kind != PlainFileStatus::Kind::Missing)
            m_eventsProblem = reading.problems(eventsPath).join(u' ');
        // The spans take each alarm and not only those listed, because one that began before the
        // listed part may still be on or end within it.
        for (const AlarmEvent &event : reading.alarms)
            m_spans.add(event);
        m_eventCount = qint64(reading.alarms.size());
        // The table gets the tail: of 2500 alarms the last 1000, from index 1500; of 12 all of
        // them, as end less 12 is the beginning.
        const auto listed =
            reading.alarms.end() - std::ptrdiff_t(std::min(reading.alarms.size(), ListedEvents));
        m_events.assign(listed, reading.alarms.end());
        for (const AlarmEvent &event : m_events)
            appendRow(event);
        m_table->resizeColumnsToContents();
    }
    showEventsState();
    emit eventsChanged();
}

// Events for a recording other than the one shown are dropped, so a scan can run on while an older
// recording is open.
void AlarmPanel::addLiveEvent(const AlarmEvent &event, const QString &recordingPath)
{
    if (recordingPath != m_recordingPath)
        return;
    m_events.push_back(event);
    ++m_eventCount;
    m_spans.add(event);
    appendRow(event);
    // One event comes at a time, so dropping one is enough: the 1001st brings the list back to
    // 1000. m_eventCount and m_spans still include the dropped one.
    if (m_events.size() > ListedEvents) {
        m_events.erase(m_events.begin());
        m_table->removeRow(0);
    }
    m_table->resizeColumnsToContents();
    showEventsState();
    emit eventsChanged();
}

// No row is added and no count changes. Only the open spans are closed, and eventsChanged tells
// listeners to take spans() again.
void AlarmPanel::stopLiveAlarms(qint64 pass)
{
    m_spans.stopOpenAt(pass);
    emit eventsChanged();
}

void AlarmPanel::appendRow(const AlarmEvent &event)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const bool begin = event.kind == AlarmEvent::Kind::Begin;
    m_table->setItem(row, TimeColumn, new SortableItem(eventTimeText(event)));
    m_table->setItem(row, KindColumn, new SortableItem(begin ? tr("begins") : tr("ends")));
    m_table->setItem(row, GroupColumn, new SortableItem(groupName(event.group)));
    m_table->setItem(row, MhzColumn,
                     new SortableItem(QString::fromLatin1(Band::stepMHzText(event.strongest.step)),
                                      Band::stepMHz(event.strongest.step)));
    m_table->setItem(row, DbmColumn,
                     new SortableItem(QString::number(event.strongest.dbm), event.strongest.dbm));
    m_table->setItem(row, MaskColumn,
                     new SortableItem(QString::fromLatin1(shortestDecimal(event.strongest.maskDbm)),
                                      event.strongest.maskDbm));
    auto *passes = new SortableItem(QStringLiteral("%1-%2").arg(event.firstPass).arg(event.lastPass),
                                    double(event.firstPass));
    // The click handler in the constructor reads this value, so the role and the column have to
    // stay the same in both places.
    passes->setData(Qt::UserRole, event.firstPass);
    m_table->setItem(row, PassesColumn, passes);
    // An event without a duration gets an empty cell, with 0 as its number.
    m_table->setItem(row, DurationColumn,
                     new SortableItem(event.durationSeconds
                                          ? formatElapsed(double(*event.durationSeconds)).trimmed()
                                          : QString(),
                                      double(event.durationSeconds.value_or(0))));
}

// Joins up to three parts: the count, a remark when fewer are listed than counted, and what went
// wrong with the file. For 1500 events the remark says that the last 1000 are listed.
void AlarmPanel::showEventsState()
{
    const QString name = QFileInfo(m_recordingPath).fileName();
    QString text = m_recordingPath.isEmpty() ? tr("No recording is open.")
                   : m_eventCount == 0       ? tr("No alarm in %1.").arg(name)
                                             : tr("%1 alarm events in %2.").arg(m_eventCount).arg(name);
    if (m_eventCount > qint64(m_events.size()))
        text += u' ' + tr("The last %1 are listed; the waterfall marks them all.").arg(m_events.size());
    if (!m_eventsProblem.isEmpty())
        text += u' ' + m_eventsProblem;
    m_eventsState->setFullText(text);
}
