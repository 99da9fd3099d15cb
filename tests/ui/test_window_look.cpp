/*
 * Measures the main window as it is laid out and painted: button places, header captions, the
 * height of text in a row, colour contrast, tool tips and the password dialog. The first test
 * class keeps one form open for all its slots, so sizes, selection and added buttons carry over
 * from one slot to the next unless they are put back. The second starts a form of its own for each
 * stored size, since the settings must be written before the start. Both run from main, one after
 * the other, under a single application object.
 */
#include "controls_by_role.h"
#include "form_fixture.h"
#include "tree_nodes.h"
#include "ui/Unit2.h"
#include "ui/asterisk_echo_style.h"
#include "ui/card_cell_look.h"
#include "ui/card_columns.h"
#include "ui/eliding_header_style.h"
#include "ui/readable_selection.h"
#include "ui/tool_tip_text.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTemporaryDir>

namespace {
// The toolkit's "»" button that holds the tool buttons a bar has no room for.
bool HasOverflowMenu(const QToolBar& bar)
{
    // The name is the one Qt gives this button. It can exist and stay hidden, so only a visible
    // one counts as overflow.
    const auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    return extension && extension->isVisible();
}

// The card tool bar's buttons, completed to five with stand-ins for the buttons still to come.
QList<QToolButton*> CardButtonsWithRoomForFive(QToolBar& bar)
{
    QList<QToolButton*> buttons;
    // The overflow button is a direct child of the bar as well and has to be left out of the
    // count.
    for (QToolButton* button : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (button->objectName() != QStringLiteral("qt_toolbar_ext_button"))
            buttons << button;
    while (buttons.size() < 5)
    {
        auto* standIn = new QToolButton(&bar);
        standIn->setIcon(buttons.constFirst()->icon());
        bar.addWidget(standIn);
        buttons << standIn;
    }
    return buttons;
}

// The first pixel row, from the top of `cell`, that differs clearly from the cell's own background.
int FirstInkRow(const QImage& image, const QRect& cell)
{
    // The inset keeps the lines and frame at the cell's edges from being taken for ink.
    const QRect inside = cell.adjusted(3, 2, -3, -2);
    // The top right corner serves as the background sample, so the text must not reach it.
    const int background = qGray(image.pixel(inside.right(), inside.top()));
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - background) > 80)
                return y;
    // Nothing stood out from the background; -1 cannot be mistaken for a pixel row.
    return -1;
}

// A base style that remembers the header caption it was asked to draw.
class CaptionRecorder : public QProxyStyle
{
public:
    // Mutable because drawControl is const in QStyle and still has to record the caption.
    mutable QString drawn;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option); element == CE_HeaderLabel)
            drawn = header->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
} // namespace

// How the window looks at the sizes a first run writes and at a large size: nothing clipped,
// nothing pushed into an overflow menu, every text readable.
class WindowLookTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The field has the same letters as name and value, so the tops of the two texts can be
        // compared. The third section lies under the first, which is open, so all three have a row
        // on show.
        fixture_.WriteDatabase({{0, 1, "Почта", {{"сг", "сг", kAttrHyperlink}}, "", 1},
                                {0, 2, "Банк", {}, "", 0},
                                {1, 3, "Вложенный", {}, "", 0}});
        fixture_.Start();
    }

    void cleanupTestCase() { fixture_.Close(); }

    void allCardButtonsAndOneMoreFit_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("pageHeight");
        QTest::newRow("default sizes") << QSize(240, 400) << 160;
        QTest::newRow("800 x 600") << QSize(800, 600) << 160;
        QTest::newRow("taller page") << QSize(240, 400) << 220;
    }
    void allCardButtonsAndOneMoreFit()
    {
        QFETCH(QSize, window);
        QFETCH(int, pageHeight);
        TForm1& form = fixture_.form();
        form.resize(window);
        auto* splitter = Role::TreeAndPagesSplitter(form);
        // For 240 x 400 with a page of 160 this asks for 240 above and 160 below. A splitter may
        // shift the sizes it is given, so the page height is checked before anything is measured.
        splitter->setSizes({window.height() - pageHeight, pageHeight});
        // Lets the pending layout work finish; without it the buttons could still have their old
        // places.
        QCoreApplication::processEvents();
        QCOMPARE(Role::Pages(form)->height(), pageHeight);

        QToolBar* bar = Role::CardToolBar(form);
        for (QToolButton* button : CardButtonsWithRoomForFive(*bar))
        {
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
            // The button's geometry is in the bar's coordinates, so a button that is cut off only
            // in part fails too.
            QVERIFY(bar->rect().contains(button->geometry()));
        }
        QVERIFY(!HasOverflowMenu(*bar));
        QVERIFY(!HasOverflowMenu(*Role::TreeToolBar(form)));
    }

    void narrowHeaderShowsTheCaptionsStartAndAnEllipsis_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("elided");
        QTest::newRow("attribute column, 40") << kAttrColumnWidth << true;
        QTest::newRow("wide enough") << 300 << false;
    }
    void narrowHeaderShowsTheCaptionsStartAndAnEllipsis()
    {
        QFETCH(int, width);
        QFETCH(bool, elided);
        // Sits beneath the style under test and so receives the caption after it has been
        // shortened.
        auto* recorder = new CaptionRecorder;
        ElidingHeaderStyle style(recorder);
        QStyleOptionHeader option;
        option.rect = QRect(0, 0, width, 20);
        option.text = QStringLiteral("Атрибуты");
        option.textAlignment = Qt::AlignCenter;
        // The painter needs something to draw on; the pixels are not looked at, only the recorded
        // caption.
        QImage canvas(width, 20, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        style.drawControl(QStyle::CE_HeaderLabel, &option, &painter, nullptr);
        if (!elided)
        {
            QCOMPARE(recorder->drawn, option.text);
            return;
        }
        QVERIFY(recorder->drawn.endsWith(QChar(0x2026)));
        // The ellipsis is one character, so a size of two means at least one letter of the caption
        // is left.
        QVERIFY(recorder->drawn.size() >= 2);
        QVERIFY(option.text.startsWith(recorder->drawn.chopped(1)));
        QVERIFY(option.fontMetrics.horizontalAdvance(recorder->drawn) <= width);
        // The checks so far used a style object of their own. These tie them to the real grid: its
        // attribute column has the tested width and its header uses this style.
        const QHeaderView* header = Role::CardGrid(fixture_.form())->horizontalHeader();
        QCOMPARE(header->sectionSize(kAttrColumn), kAttrColumnWidth);
        QVERIFY(qobject_cast<ElidingHeaderStyle*>(header->style()));
    }

    // A name, a hyperlink value and the attribute letters of one row share one baseline.
    void cellsOfARowShareTheirVerticalPlace()
    {
        TForm1& form = fixture_.form();
        form.resize(240, 400);
        SectionTreeView* tree = Role::SectionTree(form);
        tree->setCurrentIndex(tree->model()->index(0, 0));
        ::CardGrid* grid = Role::CardGrid(form);
        QCOMPARE(grid->CellText(0, kNameColumn), QStringLiteral("сг"));
        // A tall row makes a cell drawn at its top stand out from one drawn in its middle.
        const int naturalHeight = grid->rowHeight(0);
        grid->setRowHeight(0, 30);
        // A selected row would be painted in the highlight colour, not in the cells' own
        // backgrounds.
        grid->clearSelection();
        const QImage image = grid->viewport()->grab().toImage();
        // The form is shared, so the row gets its height back as soon as the picture is taken.
        grid->setRowHeight(0, naturalHeight);
        const int nameTop = FirstInkRow(image, grid->visualRect(grid->model()->index(0, kNameColumn)));
        // Rejects a name without ink. It also makes a -1 from another column fail below: even
        // against a nameTop of 1 the distance is 2, more than the one pixel allowed.
        QVERIFY(nameTop > 0);
        for (const int column : {kValueColumn, kAttrColumn})
        {
            const int top = FirstInkRow(image, grid->visualRect(grid->model()->index(0, column)));
            QVERIFY2(std::abs(top - nameTop) <= 1,
                     qPrintable(QStringLiteral("column %1: %2, name: %3").arg(column).arg(top).arg(nameTop)));
        }
    }

    void contrastRatioFollowsTheDefinition_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // White has luminance 1 and black 0, and 0.05 is added to each: 1.05 / 0.05 = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(120, 30, 200) << QColor(120, 30, 200) << 1.0;
        // Grey 118 has a luminance of about 0.1812, which gives 1.05 / 0.2312, or 4.54.
        QTest::newRow("white on mid grey") << QColor(Qt::white) << QColor(118, 118, 118) << 4.54;
    }
    void contrastRatioFollowsTheDefinition()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY(std::abs(ContrastRatio(a, b) - ratio) < 0.01);
        // The lighter colour is the one divided, whichever argument it comes in, so swapping them
        // changes nothing.
        QVERIFY(std::abs(ContrastRatio(b, a) - ratio) < 0.01);
    }

    // Selected text, attribute letters and hyperlinks stay readable in the colours actually painted.
    void selectedAndPaintedTextIsReadable()
    {
        // Both colour groups count, since a window without the focus paints its selection from the
        // inactive one.
        for (const QWidget* view : {static_cast<QWidget*>(Role::CardGrid(fixture_.form())),
                                    static_cast<QWidget*>(Role::SectionTree(fixture_.form()))})
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                QVERIFY(ContrastRatio(view->palette().color(group, QPalette::Highlight),
                                      view->palette().color(group, QPalette::HighlightedText)) >= kReadableContrast);
        const CellLook letters = DecideCellLook(kAttrColumn, AttrCellText(kAttrHidden), kAttrHidden);
        // The text colour is optional. QVERIFY leaves the test when it is missing, so the line
        // below does not dereference an empty value.
        QVERIFY(letters.textColor);
        QVERIFY(ContrastRatio(letters.fill, *letters.textColor) >= kReadableContrast);
        const CellLook link = DecideCellLook(kValueColumn, QStringLiteral("x"), kAttrHyperlink);
        QVERIFY(ContrastRatio(link.fill, *link.textColor) >= kReadableContrast);
    }

    void readableSelectionDarkensOnlyWhatIsTooLight()
    {
        QPalette light;
        // White on this blue has a contrast of only about 3.7, so the highlight has to come back
        // darker, below its lightness of 123.
        light.setColor(QPalette::Highlight, QColor(48, 140, 198));
        light.setColor(QPalette::HighlightedText, Qt::white);
        const QPalette fixed = WithReadableSelection(light);
        QVERIFY(ContrastRatio(fixed.color(QPalette::Highlight), Qt::white) >= kReadableContrast);
        QVERIFY(fixed.color(QPalette::Highlight).lightness() < QColor(48, 140, 198).lightness());

        QPalette dark;
        // White on this navy already reaches about 16, so the colour must come back unchanged.
        dark.setColor(QPalette::Highlight, QColor(0, 0, 128));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        QCOMPARE(WithReadableSelection(dark).color(QPalette::Highlight), QColor(0, 0, 128));
    }

    void treeRowsAreUniformAnd18High()
    {
        SectionTreeView* tree = Role::SectionTree(fixture_.form());
        QVERIFY(tree->uniformRowHeights());
        const QModelIndexList rows = AllNodes(tree);
        // A row that is not on show has an empty rectangle of height 0, so this also proves that
        // the rows are visible.
        for (const QModelIndex& row : rows)
            QCOMPARE(tree->visualRect(row).height(), 18);
        // Keeps an empty list from passing, as the loop above would then check nothing.
        QCOMPARE(rows.size(), 3);
    }

    void toolTipsAreCappedAndWrapped_data()
    {
        QTest::addColumn<QString>("text");
        // With no space to break at, the lines have to be cut inside the word.
        QTest::newRow("thousands of letters") << QString(5000, QLatin1Char('a'));
        QTest::newRow("thousands of words") << QStringLiteral("слово ").repeated(1000);
        // One letter too many costs two: the ellipsis counts towards the cap, so the cap less one
        // letters are kept.
        QTest::newRow("just over the cap") << QString(kToolTipMaxCharacters + 1, QLatin1Char('b'));
    }
    void toolTipsAreCappedAndWrapped()
    {
        QFETCH(QString, text);
        const QString tip = ToolTipText(text);
        const QStringList lines = tip.split(QLatin1Char('\n'));
        // Line breaks do not count towards the cap; there is one fewer of them than there are
        // lines.
        QCOMPARE(tip.size() - (lines.size() - 1), kToolTipMaxCharacters);
        QVERIFY(tip.endsWith(QChar(0x2026)));
        // Joined without the breaks, the lines must give the shortened text exactly, so wrapping
        // neither drops nor adds a character.
        QCOMPARE(lines.join(QString()), text.left(kToolTipMaxCharacters - 1) + QChar(0x2026));
        for (const QString& line : lines)
            QVERIFY(line.size() <= kToolTipLineCharacters);
        // Breaks come after a space, which stays at the end of its line. The last line is left out
        // because it ends with the ellipsis.
        if (text.contains(QLatin1Char(' ')))
            for (const QString& line : lines.mid(0, lines.size() - 1))
                QVERIFY2(line.endsWith(QLatin1Char(' ')), qPrintable(line));
    }

    void shortToolTipsStayAsTheyAre()
    {
        const QString name = QStringLiteral("Почта и банк");
        QCOMPARE(ToolTipText(name), name);
        // A text of exactly the line limit still fits on one line and gets no break.
        QCOMPARE(ToolTipText(QString(kToolTipLineCharacters, QLatin1Char('c'))),
                 QString(kToolTipLineCharacters, QLatin1Char('c')));
    }

    void passwordBoxEchoesAsterisks()
    {
        Session session;
        TForm2 dialog(session);
        QLineEdit* box = Role::PasswordBox(dialog);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        // The style hint is the character code the box draws for each letter.
        QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), int('*'));
        box->setText(QStringLiteral("пароль"));
        QCOMPARE(box->displayText(), QStringLiteral("******"));
    }

    void passwordDialogOpensInTheMiddleOfTheMainWindow()
    {
        Session session;
        QWidget mainWindow;
        mainWindow.setGeometry(100, 50, 600, 400);
        TForm2 dialog(session, &mainWindow);
        // The dialog is not shown, so its place has to be set by the time the constructor returns.
        // The centre of the main window is (399, 249), and the one pixel allowed covers the
        // rounding of centres to whole pixels.
        QVERIFY((dialog.geometry().center() - mainWindow.geometry().center()).manhattanLength() <= 1);
    }

    void screenshotsAtTheDefaultSizeAnd800x600()
    {
        // Kept when TARNWICK_SCREENSHOTS names a folder, so a person can look at them.
        QTemporaryDir scratch;
        const QString folder = qEnvironmentVariableIsSet("TARNWICK_SCREENSHOTS")
                                   ? qEnvironmentVariable("TARNWICK_SCREENSHOTS")
                                   : scratch.path();
        TForm1& form = fixture_.form();
        auto* splitter = Role::TreeAndPagesSplitter(form);
        // The pictures show a selected card row too.
        Role::CardGrid(form)->selectRow(0);
        const QList<std::pair<QSize, QString>> shots{{QSize(240, 400), QStringLiteral("window-default.png")},
                                                     {QSize(800, 600), QStringLiteral("window-800x600.png")}};
        for (const auto& [size, name] : shots)
        {
            form.resize(size);
            splitter->setSizes({size.height() - 160, 160});
            QCoreApplication::processEvents();
            QVERIFY(!HasOverflowMenu(*Role::CardToolBar(form)));
            const QPixmap shot = form.grab();
            // A grab is in device pixels, so this holds only where the screen's scale is 1.
            QCOMPARE(shot.size(), size);
            QVERIFY(shot.save(folder + QLatin1Char('/') + name));
        }
    }

private:
    FormFixture fixture_;
};

// Sizes from a settings file that the screen cannot show are brought within it, and the exit writes
// the sizes the window really had.
class WindowSizeLimitTest : public QObject
{
    Q_OBJECT

private slots:
    void sizesAreKeptWithinTheScreen_data()
    {
        QTest::addColumn<std::int32_t>("stored");
        QTest::newRow("largest integer") << std::int32_t{2147483647};
        QTest::newRow("negative") << std::int32_t{-5};
        // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
        // be applied to a wider type.
        QTest::newRow("most negative") << std::int32_t{-2147483647 - 1};
    }
    void sizesAreKeptWithinTheScreen()
    {
        QFETCH(std::int32_t, stored);
        FormFixture fixture;
        fixture.WriteDatabase({{0, 1, "Почта", {}, "", 0}});
        // The five numbers are the window's width and height, the height of the pages and the
        // widths of the two columns. They have to be on disk before Start for the form to open
        // with them.
        fixture.WriteSettingsOnly({stored, stored, stored, stored, stored});
        TForm1& form = fixture.Start();
        // The available area leaves out what the desktop keeps for itself, such as a task bar.
        const QSize screen = form.screen()->availableGeometry().size();
        QVERIFY(form.width() > 0 && form.width() <= screen.width());
        QVERIFY(form.height() > 0 && form.height() <= screen.height());
        ::CardGrid* grid = Role::CardGrid(form);
        for (const int column : {kNameColumn, kValueColumn})
        {
            QVERIFY(grid->columnWidth(column) >= grid->horizontalHeader()->minimumSectionSize());
            QVERIFY(grid->columnWidth(column) <= screen.width());
        }
        // Taken before Close, while the form can still be measured, and then compared with what
        // the exit wrote.
        const WindowSizes shown{form.width(), form.height(), Role::Pages(form)->height(), grid->columnWidth(0),
                                grid->columnWidth(1)};
        fixture.Close();
        QCOMPARE(ReadSettingsSizes(fixture.exeDir()), shown);
    }
};

int main(int argc, char* argv[])
{
    // Comes before the test objects, so it exists before any widget and is destroyed after both of
    // them.
    TApplication app(argc, argv);
    WindowLookTest look;
    WindowSizeLimitTest limits;
    // Unlike ||, the single | runs both classes even when one has failures, and the result is zero
    // only if both return zero.
    return QTest::qExec(&look, argc, argv) | QTest::qExec(&limits, argc, argv);
}

#include "test_window_look.moc"
