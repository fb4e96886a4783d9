/*
 * Words the failed idle command's warning; a single arg call fills all three places, so no
 * inserted number is searched for place markers.
 */
#include "RunWarnings.h"

#include "Decimals.h"
#include "NumberText.h"

QString IdleNotTakenText(double dblVa, double dblVs, double dblVg)
{
    return QStringLiteral("The Orvalo did not take the idle command: the tube may still be at "
                          "the last point's voltages, Va %1 V, Vs %2 V, Vg %3 V, with the "
                          "filament on. Switch the Orvalo off.")
        .arg(NumberText(Decimals(dblVa, 1)), NumberText(Decimals(dblVs, 1)),
             NumberText(Decimals(dblVg, 2)));
}
