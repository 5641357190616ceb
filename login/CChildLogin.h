#pragma once
// The login pane: ID, password, the two "remember" ticks and the LOGIN button over the pane's
// picture. A successful sign-in fills the shop session of the window that hosts the pane, hides the
// pane for good and sends the main window home, where the section buttons now show.
#include <QBrush>
#include <QWidget>
#include <memory>

class QAbstractButton;

namespace keld {
class BitmapButton;
class ISecretStore;
} // namespace keld

class CChildLogin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 134;

    // The fields start empty: the main window fills them with LoadRememberedSignIn() once the
    // version check lets it open.
    explicit CChildLogin(QWidget* mainWindow);
    ~CChildLogin() override;

    // Data exchange: true moves the controls' contents into the members, false the other way.
    void UpdateData(bool saveAndValidate);
    // Fills the fields and ticks from the remembered sign-in; tells the clerk once when the
    // credential store does not answer.
    void LoadRememberedSignIn();
    // Button 1017.
    void OnLogin();
    // The credential store the pane keeps the password in (the platform's unless replaced).
    void UseSecretStore(std::unique_ptr<keld::ISecretStore> store);
    // The LOGIN button: what Ctrl+Enter presses before sign-in.
    QAbstractButton* MainAction() const;

    QString m_strId;
    QString m_strPassword;
    int m_bSaveId = 0;
    int m_bSavePassword = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool OnInitDialog();
    void TellNoStore();

    keld::BitmapButton* m_btnLogin = nullptr;
    QBrush m_brushEdit{QColor(255, 255, 255)};
    QBrush m_brushCheck{QColor(0, 0, 0)};
    std::unique_ptr<keld::ISecretStore> m_store;
    bool m_bToldNoStore = false;
};
