#pragma once
// The customer payment pane (section 1001). Left: the clerk finds one of the shop's customers by ID
// or phone number, picks how the customer paid and types the amount; the pane shows the mileage
// the payment earns and the shop's balance before and after paying twice that, and "적립" moves the
// points. Right: the shop's transfers to customers between two dates.
#include "search/CAutoDong.h"
#include "ui/ListPane.h"

#include <QTimer>

namespace keld {
class KitButton;
}

class CChildPay : public keld::ListPane
{
    Q_OBJECT
public:
    explicit CChildPay(QWidget* parent = nullptr);
    ~CChildPay() override;

    // Button 1010 and every switch to the section: reloads the transfers of the date range.
    void OnSearch() override;
    // The customer lookup.
    QWidget* SearchField() const override;
    // "적립".
    QAbstractButton* MainAction() const override;

    // Edits 1018 and 1020 <-> m_strCustomer and m_strPhone.
    void UpdateData(bool bSaveAndValidate = true);

    // Handlers (buttons by control ID, the picker's pick, edit 1022's changes).
    void OnLookup();
    void OnCustomerPicked(const CObjCustomer* picked);
    void OnAccrue();
    void OnMethodCard();
    void OnMethodCash();
    void OnMethodMileage();
    void OnAmountChange();
    // The credit follows the amount (none for an amount that is not a positive number); then the
    // credit and the shop's figures are shown.
    void UpdateMileageFields(int amount);
    // The line under the form that tells what the last completed transfer did; empty after the
    // clerk's next action.
    QString DoneText() const;

    // Whether the accrual button is held back after an answer (a double click or a click queued
    // during the call must not send a second transfer); tests look at it.
    const QTimer& AccrueHoldTimer() const { return m_timerAccrueReady; }

    QString m_strCustomer;
    QString m_strPhone;
    int m_nCustomerNo = 0;
    int m_nPayMethod = 0; // 0 card, 1 cash, 2 mileage
    int m_nCredit = 0;
    bool m_bAmountTooLarge = false; // the amount's credit leaves the 32-bit range
    CAutoDong m_wndPicker;
    keld::KitButton* m_btnLookup = nullptr;
    keld::KitButton* m_btnCard = nullptr;
    keld::KitButton* m_btnCash = nullptr;
    keld::KitButton* m_btnMileage = nullptr;
    keld::KitButton* m_btnAccrue = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The transfer list: at x 320, y 80, to the right and bottom edges.
    QRect ListRect(const QSize& client) const override;

private:
    void OnInitDialog();
    void ApplyColours();
    void SetMethod(int method);
    void ShowFigures();
    void OnCustomerTextEdited();
    void ResetAfterTransfer();
    void ShowDone(const QString& text);
    void HoldAccrueButton();

    QTimer m_timerAccrueReady;
};
