#pragma once

#include "AppErrors.h"
#include "Card.h"
#include "CardDesign.h"
#include "CoolDown.h"
#include "Dialogs.h"
#include "FontFit.h"
#include "Remote.h"
#include "RemoteTable.h"
#include "Settings.h"
#include "TextLineList.h"
#include "TkurzServices.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kurz {

class ClickLabel;
struct KurzOptions;
class LabeledEdit;
class PublishRun;
class SegmentedMeter;

// The program's single window "Links verkürzen" (object name "kurz"): card 1 makes a short code
// and uploads it, card 2 holds the four settings and checks them against the web space (its
// controls are built when it is first shown; the start needs only card 1). Every
// handler runs inside one guard that turns its failures into message boxes, so the window always
// goes on. "Hochladen" runs its transfers on a worker thread: meanwhile the window shows the step,
// refuses the other buttons and asks before "Fertig!", Esc or closing cancel the publish.
class Tkurz : public QWidget {
    Q_OBJECT
  public:
    explicit Tkurz(const TkurzServices& services, QWidget* parent = nullptr);
    ~Tkurz() override;

    // The event handlers. Called directly they throw; the window's own events run them guarded.
    void FormCreate();
    void btKonfigClick();
    void btsavekonfigClick();
    void btPruefenClick();
    void btKurzClick();
    void Card2Click();
    void Label1Click();
    void Label2Click();
    void btExitClick();
    void btKuerzenClick();
    void TimerTimer();
    void btuploadClick();
    void lbQrCodeClick();
    void LinksClick();

    // State that lives between events.
    const QString& IniPath() const { return m_iniPath; }
    const QString& RemoteFileName() const { return m_remoteFileName; }
    // The settings of the next upload, as the last "Verkürzen" took them from kurz.ini (the
    // Host setting as text; "Hochladen" takes it apart).
    const Settings& UseSettings() const { return m_settings; }
    bool isPublishing() const { return m_publish != nullptr; }
    bool isCheckingSettings() const { return m_check != nullptr; }
    bool hasConfigEditLines() const { return m_configEditLines.has_value(); }

    // Runs handler like an event of the window: failures end in message boxes.
    void runHandler(void (Tkurz::*handler)());

    // Builds card 2's controls unless they exist; showing the card does it the first time.
    void buildCard2();

    // The texts of the status line.
    static const QString StartStatus;
    static const QString ShortenedStatus;
    static const QString UploadedStatus;
    static const QString CancelledStatus;
    // The keys that stand in for a click on "Links" and on "QR-Code": like mnemonics, since the
    // labels take no focus and the tab order of the card stays as it is.
    static const QKeySequence LinksKeys;
    static const QKeySequence QrCodeKeys;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildWindow();
    void buildCard1();
    void chainTabOrder(const QList<QWidget*>& order);
    void connectHandlers();
    void connectCard2Handlers();
    // A click on button runs handler (guarded, see runHandler).
    void onClick(QPushButton* button, void (Tkurz::*handler)());
    void centreOnScreen();
    // The design font, or the desktop's in its place where applyIconTitleFont tells one.
    QFont startFont() const;
    void takeOverFont(QFont font);
    QList<TextSlot> textSlots() const;
    // What a push button's frame and margins take from its width.
    int buttonPadding(const QPushButton* button) const;
    void showCard(Card* card);
    QPushButton* addButton(Card* card, const ButtonDesign& design);
    LabeledEdit* addEdit(Card* card, const EditDesign& design);
    // The kurz.ini in use: beside the program or in the user's configuration folder.
    QString settingsPath() const;
    // Leaves kurz.ini as it is and says why its settings cannot be shown.
    [[noreturn]] void refuseUnreadableSettings(const QString& reason);
    QString invalidSettingsText() const;
    // Shows the refusal and ends the handler with the silent stop.
    [[noreturn]] void refuse(MessageType type, const QString& text,
                             MessageButton button = MessageButton::Ok);

    // The Host setting taken apart; a bad one is refused before anything is sent.
    void takeHostSetting();

    // The upload's parts.
    void checkEntryBeforeUpload(const QString& code, const QString& link);
    // kurz-options.ini beside iniPath; a file it cannot use is refused before anything is sent.
    KurzOptions kurzOptions(const QString& iniPath);
    // The change of the remote table, then (checkRedirect) the question to the resolver whether
    // it redirects the new short link to link: why it does not, or nullopt. tableUp is called
    // on the window's thread the moment the changed table is in place.
    std::optional<QString> publishEntry(const QString& code, const QString& link,
                                        bool checkRedirect, const std::function<void()>& tableUp);
    // The one route of a failed publish: the box or report of the failing step, or the cancel
    // in the status line; then the silent stop.
    [[noreturn]] void showFailedPublish(std::exception_ptr failure);
    void setPublishing(PublishRun* run);
    // While the settings check runs, the settings card refuses input and shows it is busy.
    void setCheckingSettings(PublishRun* run);
    // Runs run to its end (PublishRun::wait) with the controls of setRunning disabled meanwhile;
    // the keyboard focus goes back to the control that started it. Returns what the job threw.
    std::exception_ptr waitDisabled(PublishRun& run, void (Tkurz::*setRunning)(PublishRun*));
    // The question whether to trust a certificate or host key, on the window's thread.
    bool askTrust(const TrustQuestion& question);
    void showPublishStep(PublishStep step);
    void showProgress(qint64 done, qint64 total);
    // Asks whether to cancel the publish that runs, and cancels it when told to; true when
    // nothing runs (any more).
    bool confirmCancel();
    // After a successful upload: "QR-Code" offers the QR code of the short link just published.
    void offerQrCode(const QString& code);

    TkurzServices m_services;
    QString m_applicationTitle;

    QStackedWidget* Cards = nullptr;
    Card* Card1 = nullptr;
    Card* Card2 = nullptr;
    ClickLabel* Label1 = nullptr;
    ClickLabel* Label2 = nullptr;
    LabeledEdit* edmachkurz = nullptr;
    LabeledEdit* edkurz = nullptr;
    QLabel* lbresult = nullptr;
    QPushButton* btKonfig = nullptr;
    QPushButton* btKuerzen = nullptr;
    QPushButton* btupload = nullptr;
    QPushButton* btExit = nullptr;
    SegmentedMeter* meter = nullptr;
    ClickLabel* lbQrCode = nullptr;
    ClickLabel* Links = nullptr;
    QPushButton* btKurz = nullptr;
    LabeledEdit* edBenutzer = nullptr;
    LabeledEdit* edPasswort = nullptr;
    LabeledEdit* edHost = nullptr;
    LabeledEdit* edBasis = nullptr;
    QPushButton* btsavekonfig = nullptr;
    QPushButton* btPruefen = nullptr;
    QCheckBox* cbSchluesselbund = nullptr;
    QTimer* Timer = nullptr;

    QString m_iniPath;
    QString m_remoteFileName;
    Clipboard* Clip = nullptr;
    Settings m_settings;
    // The cool-down after "Verkürzen"; the meter shows it, Timer ticks it.
    CoolDown m_coolDown;
    Login m_login;
    PublishRun* m_publish = nullptr;
    PublishRun* m_check = nullptr;
    QString m_stepText;
    std::optional<TextLineList> m_configEditLines;
    QString m_qrCode; // the code whose short link "QR-Code" shows
    QPointer<QWidget> m_linkList;
    // The icon is set once the window is mapped: the start does not wait for its pictures.
    bool m_iconAsked = false;
};

} // namespace kurz
