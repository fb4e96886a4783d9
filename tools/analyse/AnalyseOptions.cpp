/*
 * Turns the arguments of orvalo-analyse into one AnalyseOptions or one error line, and holds the
 * help text. The work runs in two passes: ParseOptions takes the arguments through a table whose
 * handlers check each value by itself and store it, then a single chain of tests looks at the
 * options together, when the order they were typed in no longer matters. The handlers write by
 * reference into the result and into local flags, and the flags tell the second pass what was
 * given. Data file names are collected as they stand; whether such a file exists is not asked
 * here.
 */
#include "AnalyseOptions.h"

#include "AnalyseStage.h"
#include "OptionTable.h"
#include "OptionValue.h"
#include "PointOption.h"

// The result is returned even when it is bad: a caller must look at strError first, since options
// then holds whatever was stored before the error. With --help or --version and no error the
// options have not been checked against each other either.
AnalyseArguments ParseAnalyseArguments(const QStringList& strArgs)
{
    AnalyseArguments r;
    // An alias into r, so the handlers and the pointers handed to percentOf fill the object that
    // is returned.
    AnalyseOptions& o = r.options;
    // These flags exist for options whose member has a default, where the value cannot show
    // whether the option was given. Optionals and output paths need none: an empty one means not
    // given. One flag serves all four options of --spice because one test refuses them all without
    // it.
    bool blnDialect = false;     // --dialect, --pins, --caps or --force given
    // --metric point sets the value the member has anyway, so only the flag lets it be refused
    // without --group. The flag also covers --range: that needs the metric curve, which only
    // --metric can set, and --metric needs --group.
    bool blnMetric = false;      // --metric given
    // Typing --good-from 90 leaves dblGoodFrom at its default of 90, yet without --reference it is
    // still an error, which the flag makes visible.
    bool blnThresholds = false;  // --good-from or --weak-from given
    // --swing 1 equals the default output peak, so comparing dblSwing with 1 could not tell that
    // --stage is missing.
    bool blnSwing = false;       // --swing given
    // A grid voltage tolerance has a meaning only where the tubes are grouped at a current. With
    // --group pairs --point Va=250,Vg=-2 they all sit at the same grid voltage, so --vg-tolerance
    // is refused there.
    bool blnVgTolerance = false; // --vg-tolerance given
    // The sheet defaults to a4, so --label-sheet a4 without --labels is caught by this flag and
    // not by the value.
    bool blnLabelSheet = false;  // --label-sheet given
    // --good-from and --weak-from: a percentage of the reference.
    const auto percentOf = [&](const char* name, const char* example, double* pdblOut) {
        // The returned handler runs after percentOf has returned, so name, example and pdblOut are
        // captured by value; a plain [&] would leave references to parameters that are gone.
        // blnThresholds may be a reference because it belongs to the enclosing function, which is
        // still running when the table is used.
        return [&blnThresholds, name, example, pdblOut](const QString& strValue) {
            // Set before the value is checked. That does no harm, since a refused value leaves an
            // error line and the tests that read the flag are then not reached.
            blnThresholds = true;
            const std::optional<double> dblPercent = ScriptNumber(strValue);
            // 0 passes and there is no upper limit, so a threshold above 100 % is accepted. The
            // two thresholds are compared only after the table, because either may come first and
            // either may be left out: --good-from 60 alone meets the default 70 of --weak-from and
            // is refused, while equal thresholds pass.
            if (!dblPercent || *dblPercent < 0)
                return QStringLiteral("%1 %2: a percentage of the reference is expected, for "
                                      "example %1 %3")
                    .arg(name, strValue, example);
            *pdblOut = *dblPercent;
            // An empty string means the value was accepted, here and in the other handlers; text
            // is the error line.
            return QString();
        };
    };
    // A row holds the option's name, whether it takes a value, and its handler. The handlers keep
    // references to o and to the flags above, so the table must not outlive this call. A new
    // option that has a default and depends on another one needs its own flag and a test in the
    // chain below.
    const std::vector<OptionRow> rows = {
        {"--match", false, SetFlag(o.blnMatch)},
        {"--csv", false, SetFlag(o.blnCsv)},
        {"--point", true, TakeParsed(o.point, ParsePoint)},
        {"--tolerance", true, TakeParsed(o.dblTolerance, ParseTolerance)},
        {"--fit", true,
         [&](const QString& strValue) {
             // The comparison is exact and minds case, so Triode is refused. The list of models is
             // also spelled out in this handler's message, in the messages for --spice and --stage
             // and in AnalyseUsage; a new model has to be added in each.
             if (strValue == QLatin1String("triode"))
                 o.fit = TubeModelKind::Triode;
             else if (strValue == QLatin1String("pentode"))
                 o.fit = TubeModelKind::Pentode;
             else if (strValue == QLatin1String("dempwolf"))
                 o.fit = TubeModelKind::Dempwolf;
             else if (strValue == QLatin1String("best")) {
                 // The fit gets a value for best too, since the tests below and other code ask
                 // whether o.fit is set. Without it, --fit best --spice OUT.cir would be refused
                 // as lacking a fit.
                 o.fit = TubeModelKind::Triode;
                 // The only mark that sets best apart from triode, as both store
                 // TubeModelKind::Triode.
                 o.blnFitBest = true;
             } else
                 return QStringLiteral("--fit %1: triode, pentode, dempwolf or best is expected")
                     .arg(strValue);
             return QString();
         }},
        {"--spice", true, TakeOutput("--spice", o.strSpice)},
        {"--dialect", true,
         [&](const QString& strValue) {
             // Marks an option of --spice as given. --dialect ngspice without --spice is an error
             // although it asks for the default dialect.
             blnDialect = true;
             const auto dialect = SpiceDialectNamed(strValue.toStdString());
             // An unknown name gives no dialect, and o.spice keeps the one it had. The message
             // takes both names from SpiceDialectName, but AnalyseUsage spells them out by hand.
             if (!dialect)
                 return QStringLiteral("--dialect %1: %2 or %3 is expected")
                     .arg(strValue, QLatin1String(SpiceDialectName(SpiceDialect::Ngspice)),
                          QLatin1String(SpiceDialectName(SpiceDialect::LTspice)));
             o.spice.dialect = *dialect;
             return QString();
         }},
        {"--force", false,
         [&](const QString&) {
             // --force takes no value, so the handler ignores its argument. It counts as an option
             // of --spice like the other three, so --fit triode --force alone is refused.
             blnDialect = true;
             o.spice.blnForce = true;
             return QString();
         }},
        {"--pins", true,
         [&](const QString& strValue) {
             blnDialect = true;
             QString strError;
             // The pins go straight into o.spice.pins. Success is read from strError alone: it
             // starts empty, and if it stays empty the returned string reports no error.
             ParsePins(strValue, o.spice.pins, strError);
             return strError;
         }},
        {"--caps", true,
         [&](const QString& strValue) {
             blnDialect = true;
             QString strError;
             // Works as for --pins: the capacitors land in o.spice.caps, and the text left in
             // strError decides whether the value was accepted.
             ParseCaps(strValue, o.spice.caps, strError);
             return strError;
         }},
        {"--pa-max", true,
         [&](const QString& strValue) {
             const std::optional<double> dblW = ScriptNumber(strValue);
             // 0 must be refused as well as negative values, because dblPaMax uses 0 for no limit.
             // The test below takes dblPaMax > 0 to mean the option was given, so an accepted 0
             // would slip past the demand for --fit.
             if (!dblW || *dblW <= 0)
                 return QStringLiteral("--pa-max %1: an anode dissipation in watts above 0 is "
                                       "expected, for example --pa-max 25")
                     .arg(strValue);
             o.dblPaMax = *dblW;
             return QString();
         }},
        {"--group", true,
         TakeParsed(o.group,
                    [](const QString& strValue, QString& strError) {
                        // ParseGroupSize also wants the option's name for its message, so this
                        // wrapper supplies it and leaves the value and error pair that TakeParsed
                        // calls with.
                        return ParseGroupSize("--group", strValue, strError);
                    })},
        {"--metric", true, TakeParsed(o.metric, ParseMetric, &blnMetric)},
        {"--vg-tolerance", true, TakeParsed(o.dblVgTolerance, ParseVgTolerance, &blnVgTolerance)},
        {"--range", true, TakeParsed(o.range, ParseRange)},
        {"--cathode", false, SetFlag(o.blnCathode)},
        {"--reference", true,
         [&](const QString& strValue) {
             o.strReference = strValue;
             // An empty value, as in --reference=, has to be an error here. The tests below read
             // an empty strReference as no reference at all, so the option would otherwise be
             // dropped without a word.
             return strValue.isEmpty() ? QStringLiteral("--reference needs the reference's data "
                                                        "file")
                                       : QString();
         }},
        {"--good-from", true, percentOf("--good-from", "90", &o.dblGoodFrom)},
        {"--weak-from", true, percentOf("--weak-from", "70", &o.dblWeakFrom)},
        {"--pdf", true, TakeOutput("--pdf", o.strPdf)},
        {"--certificates", true, TakeOutput("--certificates", o.strCertificates)},
        {"--labels", true, TakeOutput("--labels", o.strLabels)},
        {"--label-sheet", true, TakeParsed(o.labelSheet, ParseLabelSheet, &blnLabelSheet)},
        {"--lot-csv", true, TakeOutput("--lot-csv", o.strCsv)},
        {"--stage", true, TakeParsed(o.stage, ParseStageOption)},
        {"--swing", true, TakeParsed(o.dblSwing, ParseSwingOption, &blnSwing)},
    };
    const OptionRules rules{true, true, QStringLiteral("unknown option \"%1\" (try --help)")};
    // --help, --version and --json have no row of their own above; HeadAndRows gets their members
    // together with the table. The first pass ends here, with either every value stored or
    // strError set.
    r.strError = ParseOptions(strArgs, HeadAndRows(o.blnHelp, o.blnVersion, o.blnJson, rows), rules,
                              [&](const QString& strArg) {
                                  // The order of the files is kept and matters: --match takes the
                                  // first as the one the others are compared with, and groups
                                  // refer to files by their position.
                                  o.strFiles << strArg;
                                  return QString();
                              });
    // An error from the first pass is kept and not overwritten by a later test. --help and
    // --version leave here as well, so that they work without a data file.
    if (!r.strError.isEmpty() || o.blnHelp || o.blnVersion)
        return r;
    // Only the first test that fails is reported, so the order decides which message the user
    // sees: --csv --point Va=250,Vg=-2 without a file says that the file is missing. The order
    // also protects the code. The test on the bias of --group reads o.point without asking whether
    // it is set, which holds because the test before it has already refused --group without
    // --point. A new test that reads an optional belongs after the one that demands it.
    if (o.strFiles.isEmpty())
        r.strError = QStringLiteral("no data file given (try --help)");
    else if (o.blnCsv && (o.point || o.blnMatch || o.blnJson || o.fit || !o.strSpice.isEmpty()))
        r.strError = QStringLiteral("--csv writes the points of the file and nothing else; give "
                                    "it without --point, --match, --json, --fit and --spice");
    else if (o.blnCsv && o.strFiles.size() != 1)
        r.strError = QStringLiteral("--csv writes the points of one file; give one file");
    else if (o.blnMatch && o.strFiles.size() < 2)
        r.strError = QStringLiteral("--match compares the files after the first with it; "
                                    "give two files or more");
    else if (!o.strSpice.isEmpty() && !o.fit)
        r.strError = QStringLiteral("--spice writes the fitted model: give --fit triode, "
                                    "pentode, dempwolf or best too");
    else if (!o.strSpice.isEmpty() && o.strFiles.size() != 1)
        r.strError = QStringLiteral("--spice writes the model of one file; give one file");
    else if (o.stage && !o.fit)
        r.strError = QStringLiteral("--stage is solved on the fitted model: give --fit "
                                    "triode, pentode, dempwolf or best too");
    else if (blnSwing && !o.stage)
        r.strError = QStringLiteral("--swing is the output peak of --stage CIRCUIT; give --stage "
                                    "too");
    else if (blnDialect && o.strSpice.isEmpty())
        r.strError = QStringLiteral("--dialect, --pins, --caps and --force are options of --spice "
                                    "OUT.cir; give --spice too");
    else if (o.dblPaMax > 0 && !o.fit)
        r.strError = QStringLiteral("--pa-max limits the points of --fit; give --fit too");
    else if ((o.group || !o.strReference.isEmpty()) && !o.point)
        r.strError = QStringLiteral("%1 reads the tubes at one operating point; give --point "
                                    "too, for example --point Va=250,Vg=-2")
                         .arg(o.group ? "--group" : "--reference");
    else if (o.group && (!o.point->dblVa || (!o.point->dblVg && !o.point->dblIa)))
        r.strError = QStringLiteral("--group matches the tubes at one bias: give the point as "
                                    "Va and Vg or Va and Ia, for example --point Va=250,Vg=-2 "
                                    "or --point Va=250,Ia=40");
    else if (o.blnCathode && o.point && AtCurrent(*o.point))
        r.strError = QStringLiteral("--cathode reads Ia + Is at a grid voltage; a point given by "
                                    "its current is read at Ia: give Va and Vg");
    else if (blnVgTolerance && (!o.group || !o.point || !AtCurrent(*o.point)))
        r.strError = QStringLiteral("--vg-tolerance is the grid voltage tolerance of --group at "
                                    "a current; give --group and --point Va=...,Ia=...");
    else if (o.range && o.metric != GroupMetric::Curve)
        r.strError = QStringLiteral("--range is the window of --metric curve; give --metric "
                                    "curve too");
    else if (o.group && !o.strReference.isEmpty())
        r.strError = QStringLiteral("--group and --reference are separate reports; give one");
    else if ((o.group || !o.strReference.isEmpty()) && (o.blnMatch || o.fit))
        r.strError = QStringLiteral("%1 is a report of its own; leave out --match and --fit")
                         .arg(o.group ? "--group" : "--reference");
    else if (blnMetric && !o.group)
        r.strError = QStringLiteral("--metric is the metric of --group; give --group too");
    else if (o.blnCathode && !o.group && o.strReference.isEmpty())
        r.strError = QStringLiteral("--cathode matches on Ia + Is for --group or --reference; "
                                    "give one of them");
    else if (blnThresholds && o.strReference.isEmpty())
        r.strError = QStringLiteral("--good-from and --weak-from set the verdicts of "
                                    "--reference; give --reference too");
    else if (o.dblWeakFrom > o.dblGoodFrom)
        r.strError = QStringLiteral("--weak-from %1 lies above --good-from %2")
                         .arg(o.dblWeakFrom)
                         .arg(o.dblGoodFrom);
    else if (o.blnCsv && !o.strPdf.isEmpty())
        r.strError = QStringLiteral("--csv writes the points of the file and nothing else; give "
                                    "it without --pdf");
    else if (!o.strCertificates.isEmpty() && !o.group)
        r.strError = QStringLiteral("--certificates is a page per matched group: give --group "
                                    "and --point too");
    else if (!o.strLabels.isEmpty() && !o.point)
        r.strError =
            QStringLiteral("--labels shows each tube's reading at the point: give --point too");
    else if (blnLabelSheet && o.strLabels.isEmpty())
        r.strError = QStringLiteral("--label-sheet is for --labels");
    else if (o.blnCsv && (!o.strCertificates.isEmpty() || !o.strLabels.isEmpty()))
        r.strError = QStringLiteral("--csv writes the points of the file and nothing else; give "
                                    "it without %1")
                         .arg(o.strLabels.isEmpty() ? "--certificates" : "--labels");
    else if (!o.strCsv.isEmpty() && !o.group && o.strReference.isEmpty() && !o.point)
        r.strError =
            QStringLiteral("--lot-csv writes the tubes at an operating point; give --point "
                           "too");
    // With an empty strError, and neither --help nor --version, the writers may rely on this:
    // there is at least one file; --group and --reference come with a point and not with each
    // other; --spice, --stage and --pa-max come with a fit; --certificates comes with --group.
    // Some clashes follow from two tests together: --stage needs --fit and --fit excludes --group,
    // so --stage with --group is refused although no test names that pair.
    return r;
}

// The defaults in the text, such as 5 for --tolerance, 90 and 70 for the thresholds and 1 for
// --swing, are typed in and not read from AnalyseOptions. Change them here whenever a member's
// default changes.
QString AnalyseUsage(const QString& strProgram)
{
    // The pieces join into one string, so a line of output ends only at \n and not where a source
    // line ends. The single arg call puts the program's name at both places marked %1. A percent
    // sign directly followed by a digit would be taken for such a mark, so in the text keep a
    // space or other character after it.
    return QStringLiteral(
               "Usage: %1 [--point Va=250,Vg=-2 | --point Va=250,Ia=1.2] [--match] "
               "[--tolerance 5]\n"
               "       [--json] [--fit triode|pentode|dempwolf|best [--pa-max W] [--spice OUT.cir "
               "[--dialect ngspice|ltspice]\n"
               "       [--pins koren|standard] [--caps Cgk=1.6p,Cga=1.7p,Cak=0.46p] [--force]]]\n"
               "       [--group pairs|quads [--vg-tolerance MV] [--metric point|curve\n"
               "       [--range Va=50..300,Ia=0..60]]] [--reference REF.ovd [--good-from 90]\n"
               "       [--weak-from 70]] [--cathode] [--lot-csv OUT.csv]\n"
               "       [--pdf OUT.pdf] [--certificates OUT.pdf] [--labels OUT.pdf [--label-sheet "
               "a4|roll62]]\n"
               "       [--stage CIRCUIT [--swing VPK]] FILE.ovd [FILE.ovd ...]\n"
               "       %1 --csv FILE.ovd\n\n"
               "Reads data files of the Orvalo and reports each one's curve family (swept and "
               "stepped\nvoltage, curves, points).\n\n"
               "  --point P        the small-signal parameters at P, given by two of Va, Vg "
               "(V) and\n"
               "                   Ia (mA); Vf and Vg for a family swept in Vf: gm (mA/V), "
               "ra (kOhm)\n"
               "                   and mu, or the emission slope, each with its spread\n"
               "  --match          compare every further file with the first: RMS and "
               "largest\n"
               "                   difference of Ia, and at --point dIa and dgm, with a "
               "verdict\n"
               "  --tolerance PCT  the verdict's tolerance in % (default 5)\n"
               "  --json           print one JSON object instead of text\n"
               "  --fit MODEL      fit Koren's triode or pentode model to each file: the "
               "parameters,\n"
               "                   the RMS error of Ia and the worst point (a Va=Vs family "
               "is fitted\n"
               "                   as a triode on Ia + Is), each point's error relative to its "
               "current;\n"
               "                   with --point also the model's Ia, gm, ra and mu there; "
               "whether the\n"
               "                   fit is plausible, with notes; the standard error of each "
               "parameter;\n"
               "                   dempwolf: the Dempwolf-Zoelzer triode; best: both triodes, "
               "the one\n"
               "                   that predicts curves left out of the fit better (Koren's "
               "unless by\n"
               "                   more than the readings' resolution)\n"
               "  --pa-max W       leave points beyond W of anode dissipation out of the fit\n"
               "  --spice OUT.cir  write the fitted model of the one file as a SPICE "
               "subcircuit,\n"
               "                   named after the file\n"
               "  --dialect D      the subcircuit's dialect: ngspice (B-sources, the "
               "default) or\n"
               "                   ltspice (LTspice/PSpice, G sources with PWR and PWRS)\n"
               "  --pins P         the pin order: standard (A G K, A G2 G K) or koren (that of "
               "Koren's\n"
               "                   library, the same order, said so in the header)\n"
               "  --caps C         capacitors in the subcircuit: Cgk, Cga, Cak, Cg2 (screen to "
               "cathode)\n"
               "  --force          write the SPICE model of a fit that is not plausible\n"
               "  --group G        sort the files into pairs or quads within --tolerance of "
               "Ia and gm\n"
               "                   at --point Va=...,Vg=...: the most groups, then the least "
               "spread;\n"
               "                   at --point Va=...,Ia=...[,Vs=...] each tube at the Vg that "
               "gives Ia,\n"
               "                   within --tolerance of gm and --vg-tolerance of Vg\n"
               "  --vg-tolerance MV  how far apart the grid voltages of a group at a current "
               "may lie,\n"
               "                   mV (default 100)\n"
               "  --metric M       point (the spread at the point, the default) or curve "
               "(the RMS\n"
               "                   grid voltage difference of whole curves) for --group\n"
               "  --range R        the window of --metric curve, Va=50..300,Ia=0..60: the RMS "
               "of the\n"
               "                   grid voltage differences at equal current over it, a bias "
               "shift\n"
               "                   included\n"
               "  --reference REF  each file's Ia and gm at --point in % of the data file REF, "
               "with a\n"
               "                   verdict: good, weak or replace; at Va=...,Ia=... each file's "
               "Vg for\n"
               "                   the current and its difference from REF's\n"
               "  --good-from PCT  good from this % of the reference (default 90)\n"
               "  --weak-from PCT  weak from this % (default 70), replace below\n"
               "  --cathode        --group and --reference on the cathode current Ia + Is\n"
               "  --lot-csv OUT    write the tubes at --point, a row each (with their group or "
               "verdict)\n"
               "  --stage CIRCUIT  a common-cathode stage on the fitted model (--fit): "
               "Bplus=250,Ra=100k,\n"
               "                   Rk=1.5k[,RL=220k][,unbypassed] or Bplus=250,Ra=100k,Vg=-2 "
               "(k and M\n"
               "                   on resistors): operating point, gain, headroom, THD, H2 "
               "and H3\n"
               "  --swing VPK      the stage's output peak for the distortion, V (default "
               "1)\n"
               "  --csv            write the points of the one file as CSV instead: the header "
               "line\n"
               "                   point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V, one row a "
               "point,\n"
               "                   '.' decimals in every locale\n"
               "  --pdf OUT.pdf    write a printable report: the lot's groups or verdicts, and "
               "each\n"
               "                   file's plot, set-up and parameters at --point\n"
               "  --certificates OUT.pdf\n"
               "                   write a certificate a group of --group, each tube named "
               "by its file\n"
               "  --labels OUT.pdf write a box label a file with its reading at --point and a "
               "QR code\n"
               "  --label-sheet S  a4 (3 x 8 labels of 70 x 37 mm, the default) or roll62\n"
               "  --help           show this text\n"
               "  --version        show the version\n\n"
               "A bad argument, an unreadable file, a point outside the curves, a family the "
               "model\ncannot be fitted to or a fit that does not converge, a SPICE model that "
               "cannot be written (the fit did "
               "not\nconverge or is not plausible, or the file), or a stage refused (a resistor "
               "at or below 0,\nB+ outside 1 to 1000 V, a swing beyond the headroom, no operating "
               "point) prints one\nline on standard error and ends with status 2.\n")
        .arg(strProgram);
}
