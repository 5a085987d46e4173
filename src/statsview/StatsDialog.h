#pragma once

#include "StatsStore.h"

#include <QDialog>
#include <memory>
#include <optional>

class QChart;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kurz {

class Clock;
class Dialogs;

// "Statistik": the clicks kurz counted for one link or for all links, from the local store. A
// combo box "Link:" chooses ("Alle Links" and every code with counts, sorted); below it the
// clicks per day of the last DaysShown days up to today (UTC) as a chart of people and robots,
// the totals and the last click, the top referring sites, and the log lines that could not be
// read. "Statistik löschen" forgets the chosen link's counts after a question. A missing store
// is not created: the dialog says that there is no statistics yet. A store that cannot be
// opened shows the failure's text.
class StatsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int DaysShown = 90;
    static constexpr int ReferrersShown = 10;
    enum Column { HostColumn, PeopleColumn, RobotsColumn };

    struct Services {
        Dialogs& dialogs;
        const Clock& clock; // today's UTC date for the chart's last day
    };

    StatsDialog(const QString& storePath, const std::optional<QString>& code, Services services,
                QWidget* parent = nullptr);
    ~StatsDialog() override;

    // The link shown: a code, or nullopt for all links.
    std::optional<QString> chosenCode() const;
    // Chooses code (nullopt: all links) in the combo box and shows it; false when not listed.
    bool choose(const std::optional<QString>& code);
    // "Statistik löschen": asks, then forgets the chosen link's counts and shows all links.
    void forgetChosen();

  private:
    void openStore(const QString& storePath);
    void buildLayout();
    QWidget* buildContent();
    void fillCodes(const std::optional<QString>& extraCode);
    void showChosen();
    void showTotals(const CodeTotals& totals);
    void showReferrers(const std::vector<ReferrerClicks>& referrers);
    CodeTotals totalsOfChosen() const;

    Services m_services;
    std::unique_ptr<StatsStore> m_store;
    QString m_note; // shown instead of the statistics: no store, or why it cannot be opened
    QComboBox* m_codes = nullptr;
    QChart* m_chart = nullptr;
    QLabel* m_clicks = nullptr;
    QLabel* m_lastClick = nullptr;
    QTreeWidget* m_referrers = nullptr;
    QLabel* m_noReferrers = nullptr;
    QLabel* m_skipped = nullptr;
    QPushButton* m_forget = nullptr;
};

} // namespace kurz
