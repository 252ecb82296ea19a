#pragma once

#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/Traces.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;
class QToolButton;

// The markers as a table (frequency, the four levels and the noise floor at each, deltas, whether
// shown) under the controls of the selected one: on, what it tracks, delta to marker 1, noise
// marker, a step either way, to the next peak either way or to the strongest.
class MarkerPanel : public QWidget {
    Q_OBJECT

public:
    explicit MarkerPanel(QWidget *parent = nullptr);
    void showMarkers(const Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view,
                     double levelOffsetDb);

    enum class PeakSearch { Left, Right, Strongest };

signals:
    void markersEdited(const Markers &markers);
    // The selected marker is to go to a peak.
    void peakSearched(PeakSearch search);

private:
    void edit(const std::function<void(Markers &)> &change);

    // What the table shows, to leave it alone while a scan changes no marker's readings.
    struct Shown {
        Markers markers;
        std::array<std::array<int, 4>, Markers::Count> levels{};
        std::array<std::optional<int>, Markers::Count> floors{};
        std::array<bool, Markers::Count> offScreen{};
        AverageSource averageSource = AverageSource::Scan;
        double levelOffsetDb = 0;
        bool operator==(const Shown &) const = default;
    };

    Markers m_markers;
    std::optional<Shown> m_shown;
    QComboBox *m_markerChoice;
    QCheckBox *m_onBox;
    QComboBox *m_trackingChoice;
    QCheckBox *m_deltaBox, *m_noiseBox;
    QToolButton *m_stepDownButton, *m_stepUpButton;
    QPushButton *m_peakLeftButton, *m_peakRightButton, *m_strongestButton;
    QTableWidget *m_table;
};
