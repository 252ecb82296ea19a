/*
 * Lays out the controls and the table of changes for comparing with a reference, without holding
 * the reference itself. Clicks, toggles and a new threshold only emit signals; showState() and
 * showChanges() bring back what there is to show. The enabled state of the two view boxes stands
 * for "a reference is loaded", so their ticks outlast an unload but count only while one is there.
 */
#include "analyzer/ReferencePanel.h"

#include "analyzer/ElidedLabel.h"
#include "analyzer/LevelText.h"
#include "analyzer/PeakTable.h"
#include "analyzer/TableItems.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

ReferencePanel::ReferencePanel(QWidget *parent)
    : QWidget(parent), m_loadButton(new QPushButton(tr("Load Reference..."))),
      m_forgetButton(new QPushButton(tr("Forget"))), m_state(new ElidedLabel),
      m_showBox(new QCheckBox(tr("Show it"))), m_differenceBox(new QCheckBox(tr("Difference view"))),
      m_thresholdSpin(new QSpinBox), m_table(new QTableWidget)
{
    m_loadButton->setObjectName(QStringLiteral("cmdLoadReference"));
    m_forgetButton->setObjectName(QStringLiteral("cmdForgetReference"));
    m_state->setObjectName(QStringLiteral("lblReference"));
    m_showBox->setObjectName(QStringLiteral("chkShowReference"));
    m_differenceBox->setObjectName(QStringLiteral("chkDifferenceView"));
    m_thresholdSpin->setObjectName(QStringLiteral("udChangeThreshold"));
    m_table->setObjectName(QStringLiteral("tblChanges"));
    // Two measured levels, -1 to -199 dBm, differ by 198 dB at most, so the range covers every
    // rise there can be.
    m_thresholdSpin->setRange(1, 199);
    m_thresholdSpin->setValue(int(DefaultChangeThresholdDb));
    m_thresholdSpin->setSuffix(tr(" dB"));
    m_showBox->setToolTip(
        tr("The reference's 90th percentile of its passes' last levels, and their maximum as "
           "a thin line"));
    m_differenceBox->setToolTip(tr("The last levels less the reference's 90th percentile, in dB"));
    m_thresholdSpin->setToolTip(tr("A step is listed in Changes when it rose above the reference by more"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_loadButton);
    top->addWidget(m_forgetButton);
    top->addWidget(m_state, 1);
    auto *view = new QHBoxLayout;
    view->addWidget(m_showBox);
    view->addWidget(m_differenceBox);
    view->addWidget(new QLabel(tr("Changes: a rise above")));
    view->addWidget(m_thresholdSpin);
    view->addStretch();
    setUpAnalyzerTable(m_table,
                       {tr("MHz"), tr("Group"), tr("Reference dBm"), tr("Now dBm"), tr("Difference dB")});
    m_table->setSortingEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(view);
    layout->addWidget(m_table);
    showState(tr("No reference: load a saved recording to compare with."), false);

    // Connected last, so that setting the starting values above emits none of the panel's signals.
    connect(m_loadButton, &QPushButton::clicked, this, &ReferencePanel::loadAsked);
    connect(m_forgetButton, &QPushButton::clicked, this, &ReferencePanel::forgetAsked);
    connect(m_showBox, &QCheckBox::toggled, this, &ReferencePanel::viewChanged);
    connect(m_differenceBox, &QCheckBox::toggled, this, &ReferencePanel::viewChanged);
    connect(m_thresholdSpin, &QSpinBox::valueChanged, this, &ReferencePanel::thresholdChanged);
}

void ReferencePanel::showState(const QString &text, bool loaded)
{
    m_state->setFullText(text);
    m_forgetButton->setEnabled(loaded);
    m_showBox->setEnabled(loaded);
    m_differenceBox->setEnabled(loaded);
    // With neither view chosen a fresh reference would stay invisible, so its trace is switched
    // on, which emits viewChanged() from within this call. A choice made for an earlier reference
    // is kept: with only the difference view ticked, nothing changes here.
    if (loaded && !m_showBox->isChecked() && !m_differenceBox->isChecked())
        m_showBox->setChecked(true);
    // The changes were measured against the reference that is gone. With no rows to write, the
    // offset of 0 plays no part.
    if (!loaded)
        showChanges({}, 0);
}

bool ReferencePanel::showsReference() const
{
    // A tick left from an earlier reference must not count once the box is disabled. Qt also
    // reports the box as disabled while the panel or a parent of it is.
    return m_showBox->isEnabled() && m_showBox->isChecked();
}

bool ReferencePanel::differenceView() const
{
    return m_differenceBox->isEnabled() && m_differenceBox->isChecked();
}

int ReferencePanel::thresholdDb() const
{
    return m_thresholdSpin->value();
}

void ReferencePanel::setThresholdDb(int db)
{
    // The spin box holds the value to its range, so 250 becomes 199; a value that differs from the
    // present one emits thresholdChanged(), just as the user's own change does.
    m_thresholdSpin->setValue(db);
}

void ReferencePanel::showChanges(const std::vector<LevelChange> &changes, double levelOffsetDb)
{
    if (changes == m_changes && m_table->rowCount() == int(changes.size()))
        return;
    m_changes = changes;
    // Sorting must be off while the rows fill: otherwise a cell set in the sorted column moves its
    // row at once, and the cells after it land in another row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(changes.size()));
    for (int r = 0; r < int(changes.size()); ++r) {
        const LevelChange &change = changes[size_t(r)];
        m_table->setItem(r, 0, new SortableItem(stepMHzLabel(change.step), change.step));
        // Keyed by the step and not by the name, so this column sorts in the same order as the
        // frequencies.
        m_table->setItem(r, 1, new SortableItem(groupNameOfStep(change.step), change.step));
        // The text has the level offset applied, the key has not: one offset for all rows leaves
        // their order as it is.
        m_table->setItem(
            r, 2, new SortableItem(levelText(change.referenceDbm, levelOffsetDb), change.referenceDbm));
        m_table->setItem(r, 3, new SortableItem(levelText(change.nowDbm, levelOffsetDb), change.nowDbm));
        m_table->setItem(
            r, 4, new SortableItem(QStringLiteral("+%1").arg(change.differenceDb), change.differenceDb));
    }
    // Switching it on again sorts the new rows at once by the column and direction the header
    // shows.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
}
