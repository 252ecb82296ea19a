#pragma once

#include "analyzer/ChangeList.h"

#include <QWidget>

class ElidedLabel;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

// A recording to compare with: "Load Reference..." and "Forget", whether its trace is drawn,
// the difference view, and the "Changes" table of the steps that rose above it by more than a
// threshold.
class ReferencePanel : public QWidget {
    Q_OBJECT

public:
    explicit ReferencePanel(QWidget *parent = nullptr);

    // What is loaded, or being loaded, or why nothing is; `loaded` enables showing it.
    void showState(const QString &text, bool loaded);
    bool showsReference() const;
    bool differenceView() const;
    int thresholdDb() const;
    void setThresholdDb(int db);
    void showChanges(const std::vector<LevelChange> &changes, double levelOffsetDb);
    const std::vector<LevelChange> &changes() const { return m_changes; }

signals:
    void loadAsked();
    void forgetAsked();
    void viewChanged();
    void thresholdChanged();

private:
    std::vector<LevelChange> m_changes;
    QPushButton *m_loadButton, *m_forgetButton;
    ElidedLabel *m_state;
    QCheckBox *m_showBox, *m_differenceBox;
    QSpinBox *m_thresholdSpin;
    QTableWidget *m_table;
};
