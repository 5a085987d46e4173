/*
 * Shows the click statistics of one web space in a dialog: a link chooser, a chart of recent days,
 * the totals, the top referring hosts, and a button that forgets one link's counts. The
 * constructor opens the store first, because buildLayout builds the chooser and chart only when a
 * store exists and otherwise shows just a note. Every refresh goes through showChosen, which reads
 * the chosen code and asks the store for days, totals and referrers. Changes of the chooser and
 * clicks on the forget button run under runGuarded with the dialogs service.
 */
#include "StatsDialog.h"

#include "ClicksChart.h"
#include "Clock.h"
#include "Dialogs.h"
#include "HandlerGuard.h"
#include "KurzError.h"
#include "ScreenFit.h"
#include "StatsTexts.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kurz {

namespace {

QLabel* namedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatsDialog::StatsDialog(const QString& storePath, const std::optional<QString>& code,
                         Services services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName(QStringLiteral("StatsDialog"));
    setWindowTitle(QStringLiteral("Statistik"));
    // openStore must come before buildLayout, which decides from m_store what to build. fillCodes
    // must come before choose, which looks the code up in the chooser.
    openStore(storePath);
    buildLayout();
    if (m_store) {
        fillCodes(code);
        m_skipped->setText(SkippedLinesText(m_store->skippedLines()));
        m_skipped->setVisible(m_store->skippedLines() > 0);
        choose(code);
        // Connected only after the first choose. choose blocks the chooser's signals anyway while
        // it sets the index, and then shows the result itself.
        connect(m_codes, &QComboBox::currentIndexChanged, this,
                [this] { runGuarded(m_services.dialogs, [this] { showChosen(); }); });
    }
}

StatsDialog::~StatsDialog() = default;

// Opening creates a missing store, so a missing one is not opened at all.
void StatsDialog::openStore(const QString& storePath) {
    if (!QFileInfo::exists(storePath)) {
        m_note = QString::fromUtf16(statstext::NoStore);
        return;
    }
    try {
        // If opening fails, m_store stays empty and the error's message becomes the note, so the
        // dialog shows only that note and a close button.
        m_store = std::make_unique<StatsStore>(storePath);
    } catch (const KurzError& failure) {
        m_note = failure.message();
    }
}

void StatsDialog::buildLayout() {
    auto* closeButton = new QPushButton(QStringLiteral("&Schließen"));
    closeButton->setObjectName(QStringLiteral("btStatistikSchliessen"));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttonRow = new QHBoxLayout;
    auto* layout = new QVBoxLayout(this);
    // Without a store, m_codes, m_chart and m_forget are never made, so other methods check
    // m_store or m_codes before using them.
    if (m_store) {
        layout->addWidget(buildContent(), 1);
        m_forget = new QPushButton(QStringLiteral("Statistik &löschen"));
        m_forget->setObjectName(QStringLiteral("btStatistikLoeschen"));
        m_forget->setAutoDefault(false);
        connect(m_forget, &QPushButton::clicked, this,
                [this] { runGuarded(m_services.dialogs, [this] { forgetChosen(); }); });
        buttonRow->addWidget(m_forget);
        resize(780, 600);
    } else {
        QLabel* note = namedLabel(QStringLiteral("lbStatistikHinweis"));
        note->setText(m_note);
        note->setWordWrap(true);
        layout->addWidget(note, 1);
        resize(460, 140);
    }
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);
    layout->addLayout(buttonRow);
    FitToScreen(*this);
}

QWidget* StatsDialog::buildContent() {
    m_codes = new QComboBox;
    m_codes->setObjectName(QStringLiteral("cbLink"));
    m_codes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* codeLabel = new QLabel(QStringLiteral("Lin&k:"));
    codeLabel->setBuddy(m_codes);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(codeLabel);
    codeRow->addWidget(m_codes);
    codeRow->addStretch(1);

    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setBackgroundRoundness(0);
    // Room on the right for half of the last day's label, which stands under the last bar.
    const int halfLabel = fontMetrics().horizontalAdvance(QStringLiteral("00.00.")) / 2;
    m_chart->setMargins(QMargins(4, 4, 4 + halfLabel, 4));
    auto* chartView = new QChartView(m_chart);
    chartView->setObjectName(QStringLiteral("cvKlicksProTag"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(220);

    m_clicks = namedLabel(QStringLiteral("lbKlicks"));
    m_lastClick = namedLabel(QStringLiteral("lbLetzterKlick"));
    m_skipped = namedLabel(QStringLiteral("lbUebersprungen"));
    m_skipped->setWordWrap(true);
    auto* totals = new QVBoxLayout;
    totals->addWidget(m_clicks);
    totals->addWidget(m_lastClick);
    totals->addWidget(m_skipped);
    totals->addStretch(1);

    m_referrers = new QTreeWidget;
    m_referrers->setObjectName(QStringLiteral("twVerweise"));
    m_referrers->setRootIsDecorated(false);
    m_referrers->setUniformRowHeights(true);
    m_referrers->setSelectionMode(QAbstractItemView::NoSelection);
    m_referrers->setFocusPolicy(Qt::NoFocus);
    m_referrers->setHeaderLabels(
        {QStringLiteral("Verweisende Seite"), QStringLiteral("Klicks"), QStringLiteral("Roboter")});
    m_referrers->header()->setStretchLastSection(false);
    m_referrers->header()->setSectionResizeMode(HostColumn, QHeaderView::Stretch);
    m_referrers->header()->setSectionResizeMode(PeopleColumn, QHeaderView::ResizeToContents);
    m_referrers->header()->setSectionResizeMode(RobotsColumn, QHeaderView::ResizeToContents);
    m_noReferrers = namedLabel(QStringLiteral("lbKeineVerweise"));
    m_noReferrers->setText(QString::fromUtf16(statstext::NoReferrers));
    auto* referrers = new QVBoxLayout;
    referrers->addWidget(m_referrers, 1);
    referrers->addWidget(m_noReferrers);

    auto* below = new QHBoxLayout;
    below->addLayout(totals, 2);
    below->addLayout(referrers, 3);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(codeRow);
    layout->addWidget(chartView, 3);
    layout->addLayout(below, 2);
    return content;
}

// "Alle Links", then every code with counts and extraCode (which may have none), by code.
void StatsDialog::fillCodes(const std::optional<QString>& extraCode) {
    // Blocks currentIndexChanged so that clearing and refilling do not show a half-filled list.
    // The caller picks an entry afterwards.
    const QSignalBlocker quiet(m_codes);
    m_codes->clear();
    m_codes->addItem(QString::fromUtf16(statstext::AllLinks));
    QStringList codes;
    for (const CodeTotals& totals : m_store->totals()) {
        codes.append(totals.code);
    }
    // extraCode lets a link that has no clicks yet be chosen and shown with zeros.
    if (extraCode && !codes.contains(*extraCode)) {
        codes.append(*extraCode);
    }
    // A case-sensitive sort puts "B" before "a".
    codes.sort(Qt::CaseSensitive);
    for (const QString& code : codes) {
        m_codes->addItem(code, code);
    }
}

std::optional<QString> StatsDialog::chosenCode() const {
    if (!m_codes) {
        return std::nullopt;
    }
    // "Alle Links" was added without data, so an invalid QVariant means all codes.
    const QVariant code = m_codes->currentData();
    return code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt;
}

// Selects code, or "Alle Links" for nullopt. It returns false and keeps the current choice when
// there is no store or the code is not in the chooser. showChosen is called directly because the
// blocked signal would not call it, and so the view refreshes even when the index stays the same.
bool StatsDialog::choose(const std::optional<QString>& code) {
    if (!m_store) {
        return false;
    }
    const int index = code ? m_codes->findData(*code) : 0;
    if (index < 0) {
        return false;
    }
    const QSignalBlocker quiet(m_codes);
    m_codes->setCurrentIndex(index);
    showChosen();
    return true;
}

void StatsDialog::showChosen() {
    const std::optional<QString> code = chosenCode();
    // Days are stored in UTC, so today is taken in UTC too. The chart ends on that day and covers
    // DaysShown days.
    const QDate today = m_services.clock.now().toUTC().date();
    ShowDayClicks(*m_chart, m_store->perDay(code, today, DaysShown));
    showTotals(totalsOfChosen());
    showReferrers(m_store->topReferrers(code, ReferrersShown));
    // Forgetting applies to one code only, so the button is disabled for "Alle Links".
    m_forget->setEnabled(code.has_value());
}

CodeTotals StatsDialog::totalsOfChosen() const {
    if (const std::optional<QString> code = chosenCode()) {
        return m_store->totalsOf(*code);
    }
    // For all codes the counts add up, and the last click is the latest valid one: codes last
    // clicked at 09:00 and 14:00, plus one never clicked by a person, give 14:00.
    CodeTotals all;
    for (const CodeTotals& totals : m_store->totals()) {
        all.people += totals.people;
        all.robots += totals.robots;
        if (totals.lastClick.isValid() &&
            (!all.lastClick.isValid() || totals.lastClick > all.lastClick)) {
            all.lastClick = totals.lastClick;
        }
    }
    return all;
}

void StatsDialog::showTotals(const CodeTotals& totals) {
    m_clicks->setText(ClicksText(totals.people, totals.robots));
    m_lastClick->setText(LastClickText(totals.lastClick));
}

void StatsDialog::showReferrers(const std::vector<ReferrerClicks>& referrers) {
    m_referrers->clear();
    for (const ReferrerClicks& referrer : referrers) {
        // Counts are shown in German form and right-aligned. The rows keep the order the store
        // returned.
        auto* item = new QTreeWidgetItem(m_referrers, {referrer.host, GermanNumber(referrer.people),
                                                       GermanNumber(referrer.robots)});
        item->setTextAlignment(PeopleColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(RobotsColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    // When there are no referrers, the empty table is hidden and the NoReferrers note is shown
    // instead.
    m_referrers->setVisible(!referrers.empty());
    m_noReferrers->setVisible(referrers.empty());
}

void StatsDialog::forgetChosen() {
    const std::optional<QString> code = chosenCode();
    // Nothing is forgotten while "Alle Links" is chosen.
    if (!code) {
        return;
    }
    // The question comes first, and a refusal leaves the store as it was.
    if (!m_services.dialogs.askQuestion(QStringLiteral("Statistik löschen"), ForgetQuestion(*code),
                                        QStringLiteral("&Löschen"), QStringLiteral("Abbrechen"))) {
        return;
    }
    m_store->forgetCode(*code);
    // The forgotten code has no counts left, so it drops out of the refilled list, and the view
    // moves to "Alle Links".
    fillCodes(std::nullopt);
    choose(std::nullopt);
}

} // namespace kurz
