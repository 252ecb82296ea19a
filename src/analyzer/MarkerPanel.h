#pragma once

#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/Traces.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QTableWidget;
class QToolButton;

// The markers as a table (frequency and the four levels of each, deltas, whether shown) under
// the controls of the selected one: on, what it tracks, delta to marker 1, a step either way.
class MarkerPanel : public QWidget {
    Q_OBJECT

public:
    explicit MarkerPanel(QWidget *parent = nullptr);
    void showMarkers(const Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view);

signals:
    void markersEdited(const Markers &markers);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void edit(const std::function<void(Markers &)> &change);
    void fitTableHeight();

    // What the table shows, to leave it alone while a scan changes no marker's readings.
    struct Shown {
        Markers markers;
        std::array<std::array<int, 4>, Markers::Count> levels{};
        std::array<bool, Markers::Count> offScreen{};
        bool averageOfRecord = false;
        bool operator==(const Shown &) const = default;
    };

    Markers m_markers;
    std::optional<Shown> m_shown;
    QComboBox *m_markerChoice;
    QCheckBox *m_onBox;
    QComboBox *m_trackingChoice;
    QCheckBox *m_deltaBox;
    QToolButton *m_stepDownButton, *m_stepUpButton;
    QTableWidget *m_table;
};
