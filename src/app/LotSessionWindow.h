#pragma once

#include "LotSession.h"
#include "LotSessionMeasure.h"
#include "LotTable.h"

#include <QWidget>
#include <functional>
#include <optional>

class Library;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Lot Session": a lot of tubes of one type measured one after another with one key. A recipe
// (kept by name) says how; then each Space or Enter measures the tube in the socket through
// the main window, keeps it in the tube library with the next label, shows the result large
// and the lot's table with its best grouping. Undo takes the last tube back out of the
// library. The session is saved after every tube and offered again at the next opening. The
// window never talks to the instrument itself.
class LotSessionWindow : public QWidget
{
    Q_OBJECT
public:
    struct Seams {
        // The window's tube library, opened when first used; null with why.
        std::function<Library*(QString&)> library;
        // Starts measuring the tube in the socket as the recipe says; done is told once what
        // it came to (it may be told before measure returns).
        std::function<void(const LotRecipe&, const LotMeasureHooks&, LotMeasureDone done)> measure;
        // Stops the measurement in progress at once (a family's run ends as with Abort).
        std::function<void()> abortRun;
        // The recipe's protection made the window's (as Protection… would).
        std::function<void(const ProtectionState&)> applyProtection;
        ProtectionState protection; // the window's, for a new recipe
        QString strRecipePath;      // the recipe book
        QString strSessionPath;     // the saved session
    };

    explicit LotSessionWindow(Seams seams, QWidget* parent = nullptr);

    // Offers the saved session again (or says why it cannot be read); at the first showing.
    void OfferSavedSession();

    // The recipe in the fields, checked; false with why in strError.
    bool RecipeFromFields(LotRecipe& recipe, QString& strError) const;
    void StartSession();
    void MeasureNext();
    // The tube's measurement came to m: kept and shown, or why not.
    void MeasureEnded(LotMeasured m);
    void UndoLast();
    void EndSession();
    void SaveRecipe();
    void DeleteRecipe();

    const std::optional<LotSession>& Session() const { return session; }
    const LotTable& Table() const { return table; }
    bool Measuring() const { return blnMeasuring; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Warn(const QString& strMessage);
    void ShowRecipe(const LotRecipe& recipe);
    void ChooseRecipe(int intIndex);
    void FillRecipeList(const QString& strCurrent);
    void Resume(LotSession saved);
    // True unless a tube of the type is kept with the label already and the user keeps
    // out of it.
    bool LabelIsFree(Library& library, const QString& strType, const QString& strLabel);
    void SaveSession();
    void ShowLot();
    void ShowTube(const LotRow& row, const std::optional<LotBiasFigures>& bias);
    void ShowState();
    Library* OpenLibrary();

    Seams seams;
    RecipeBook book;
    std::optional<LotSession> session;
    LotTable table;
    bool blnMeasuring = false;
    bool blnStopAsked = false;
    bool blnCloseAsked = false;
    bool blnOffered = false;

    QGroupBox* frmRecipe = nullptr;
    QComboBox* cboRecipe = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtType = nullptr;
    QComboBox* cboMeasure = nullptr;
    QLineEdit* txtVa = nullptr;
    QLineEdit* txtIa = nullptr;
    QLineEdit* txtVs = nullptr;
    QLineEdit* txtPaMax = nullptr;
    QLineEdit* txtIaMax = nullptr;
    QLineEdit* txtWarmUp = nullptr;
    QLineEdit* txtReference = nullptr;
    QComboBox* cboGroup = nullptr;
    QLineEdit* txtGmTolerance = nullptr;
    QLineEdit* txtVgTolerance = nullptr;
    QLineEdit* txtFirstLabel = nullptr;
    QPushButton* cmdSaveRecipe = nullptr;
    QPushButton* cmdDeleteRecipe = nullptr;
    QPushButton* cmdStart = nullptr;
    QLabel* lblResult = nullptr;
    QLabel* lblProgress = nullptr;
    QPushButton* cmdMeasure = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdUndo = nullptr;
    QPushButton* cmdEnd = nullptr;
    QTableWidget* tblLot = nullptr;
    QLabel* lblGrouping = nullptr;
    QAction* actMeasure = nullptr;
    QAction* actUndo = nullptr;
    ProtectionState protectionShown; // what the recipe keeps of the fields it does not show
};
