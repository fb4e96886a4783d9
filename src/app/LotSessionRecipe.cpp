// The Lot Session window's recipe: its fields, and the recipes kept by name.
#include "LotSessionWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace
{

// A number as typed, in the user's form or with a decimal point; none when it is not one.
std::optional<double> FieldNumber(const QLineEdit* txt)
{
    const QString str = txt->text().trimmed();
    bool blnOk = false;
    // The user's locale goes first, so a text that both locales accept has the user's meaning;
    // with a decimal comma, "1.234" can be 1234.
    double dbl = QLocale().toDouble(str, &blnOk);
    if (!blnOk)
        dbl = QLocale::c().toDouble(str, &blnOk);
    // QLocale also parses "inf" and "nan", which are refused here so that no recipe carries them.
    return blnOk && std::isfinite(dbl) ? std::optional<double>(dbl) : std::nullopt;
}

} // namespace

void LotSessionWindow::ShowRecipe(const LotRecipe& r)
{
    txtName->setText(r.strName);
    txtType->setText(r.strType);
    cboMeasure->setCurrentIndex(r.measure == LotMeasure::Family ? 1 : 0);
    txtVa->setText(QLocale().toString(r.dblVa));
    txtIa->setText(QLocale().toString(r.dblIa));
    txtVs->setText(QLocale().toString(r.dblVs));
    txtPaMax->setText(QLocale().toString(r.protection.dblPaMax));
    txtIaMax->setText(QLocale().toString(r.protection.dblIaMax));
    txtWarmUp->setText(QLocale().toString(r.protection.dblWarmUp));
    txtReference->setText(QString::number(r.intReference));
    cboGroup->setCurrentIndex(r.group == GroupSize::Quads ? 1 : 0);
    txtGmTolerance->setText(QLocale().toString(r.dblGmTolerance));
    // The recipe holds this tolerance in volts and the field shows millivolts: 0.1 appears as 100,
    // and RecipeFromFields divides it back.
    txtVgTolerance->setText(QLocale().toString(r.dblVgTolerance * 1000));
    // The whole protection is remembered because three of its values have fields; RecipeFromFields
    // starts from this copy, so anything else in it survives the round trip.
    protectionShown = r.protection;
}

// Works on a local recipe and copies it out at the very end, so on false the caller's recipe is
// untouched and strError says why.
bool LotSessionWindow::RecipeFromFields(LotRecipe& recipe, QString& strError) const
{
    LotRecipe r;
    r.strName = txtName->text().trimmed();
    r.strType = txtType->text().trimmed();
    r.measure = cboMeasure->currentIndex() == 1 ? LotMeasure::Family : LotMeasure::BiasTest;
    r.group = cboGroup->currentIndex() == 1 ? GroupSize::Quads : GroupSize::Pairs;
    r.protection = protectionShown;
    const std::pair<const QLineEdit*, double*> numbers[] = {
        {txtVa, &r.dblVa},
        {txtIa, &r.dblIa},
        {txtVs, &r.dblVs},
        {txtPaMax, &r.protection.dblPaMax},
        {txtIaMax, &r.protection.dblIaMax},
        {txtWarmUp, &r.protection.dblWarmUp},
        {txtGmTolerance, &r.dblGmTolerance},
        {txtVgTolerance, &r.dblVgTolerance},
    };
    // The table's pointers lead into r, and the loop stops at the first field that is not a
    // number, quoting its text.
    for (const auto& [txt, dbl] : numbers) {
        const std::optional<double> value = FieldNumber(txt);
        if (!value) {
            strError = QStringLiteral("\"%1\" is not a number").arg(txt->text());
            return false;
        }
        *dbl = *value;
    }
    r.dblVgTolerance /= 1000;
    bool blnOk = false;
    // Whole numbers only: an empty field or "12.5" fails here, so no reference has to be typed as
    // 0.
    r.intReference = txtReference->text().trimmed().toLongLong(&blnOk);
    if (!blnOk) {
        strError = QStringLiteral("The reference is a kept tube's id, or 0 for none");
        return false;
    }
    strError = RecipeError(r);
    if (!strError.isEmpty())
        return false;
    recipe = r;
    return true;
}

void LotSessionWindow::FillRecipeList(const QString& strCurrent)
{
    cboRecipe->clear();
    cboRecipe->addItem(QStringLiteral("(a new recipe)"));
    for (const LotRecipe& r : book.Recipes())
        cboRecipe->addItem(r.strName);
    // Entry 0 is the placeholder, so recipes start at 1. A name that is not found gives -1, which
    // the max below turns into the placeholder.
    const int i = strCurrent.isEmpty() ? 0 : cboRecipe->findText(strCurrent);
    cboRecipe->setCurrentIndex(std::max(0, i));
}

void LotSessionWindow::ChooseRecipe(int intIndex)
{
    // Choosing the placeholder leaves the fields as they are, so a new recipe can start from the
    // last one shown.
    if (const LotRecipe* r = intIndex > 0 ? book.Find(cboRecipe->itemText(intIndex)) : nullptr)
        ShowRecipe(*r);
}

void LotSessionWindow::SaveRecipe()
{
    LotRecipe r;
    QString strError;
    if (!RecipeFromFields(r, strError)) {
        Warn(QStringLiteral("The recipe was not saved: %1").arg(strError));
        return;
    }
    if (r.strName.isEmpty()) {
        Warn(QStringLiteral("The recipe was not saved: give it a name"));
        return;
    }
    // The change is made on a copy and written first; book is replaced once the file holds it, so
    // a failed write leaves memory and file agreeing.
    RecipeBook changed = book;
    changed.Put(r);
    if (!changed.Write(seams.strRecipePath, strError)) {
        Warn(QStringLiteral("The recipe was not saved: %1").arg(strError));
        return;
    }
    book = changed;
    FillRecipeList(r.strName);
}

void LotSessionWindow::DeleteRecipe()
{
    // What is deleted is the entry chosen in the list, not the name typed in the field; the
    // placeholder yields an empty name and nothing happens.
    const QString strName = cboRecipe->currentIndex() > 0 ? cboRecipe->currentText() : QString();
    RecipeBook changed = book;
    if (strName.isEmpty() || !changed.Remove(strName))
        return;
    QString strError;
    if (!changed.Write(seams.strRecipePath, strError)) {
        Warn(QStringLiteral("The recipe was not deleted: %1").arg(strError));
        return;
    }
    book = changed;
    FillRecipeList({});
}
