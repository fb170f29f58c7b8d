#include "shell/frmAbout2.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "core/DialogService.h"
#include "ui/CaptionFit.h"
#include "ui/AltKeys.h"
#include "ui/CloseOnEscape.h"
#include "ui/ScreenFit.h"
#include "ui/WindowRole.h"

namespace corvane {

namespace {

const QString kDisclaimerHeading = QStringLiteral("ACCURACY OF INFORMATION");
const QString kDisclaimerText = QStringLiteral(
    "Every effort has been made to ensure the accuracy of the information presented. However, Corvane "
    "assumes no responsibility for the accuracy of the information. Product information is subject to "
    "change without notice. Changes, if any, will be incorporated in new editions of these publications. "
    "Corvane may make improvements and/or changes in the products and/or the programs described in these "
    "publications at any time without notice");

// The maker's logo, drawn rather than loaded so the program carries no image files.
class LogoPicture : public QWidget {
 public:
  explicit LogoPicture(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 64 x 64 the inset of 2 leaves a disc 60 wide with its center at (32, 32) and a radius of
    // 30. The margin gives room to the outline, whose pen lies half outside the disc's edge.
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 64, 128));
    painter.drawEllipse(area);
    // A light ray crossing the disc: what the sensors measure.
    painter.setBrush(QColor(255, 200, 0));
    const QPointF c = area.center();
    const qreal r = area.width() / 2;
    // Corners are fractions of the radius, so the ray scales with the widget; at radius 30 the
    // first one is (26, 5). All of them lie inside the disc, so no clipping is needed.
    const QPointF ray[] = {{c.x() - r * 0.2, c.y() - r * 0.9}, {c.x() + r * 0.35, c.y() - r * 0.9},
                           {c.x() + r * 0.05, c.y() - r * 0.05}, {c.x() + r * 0.45, c.y() - r * 0.05},
                           {c.x() - r * 0.3, c.y() + r * 0.9},   {c.x() - r * 0.05, c.y() + r * 0.15},
                           {c.x() - r * 0.45, c.y() + r * 0.15}};
    painter.drawPolygon(ray, static_cast<int>(std::size(ray)));
    // The outline is drawn last and without a brush, so it covers the disc's edge but leaves the
    // ray visible.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(area);
  }
};

// The parent owns the label. The object name is the link to Form_Load and fitToTexts, which look
// labels up by it, so a name has to change in both places.
QLabel* addLabel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  return label;
}

}  // namespace

QString VersionCaption() { return QStringLiteral("Version ") + QStringLiteral(CORVANE_VERSION); }

frmAbout2::frmAbout2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmAbout2"));
  // OK unloads the form: the next "About" builds a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  CloseOnEscape(this);
  ReadOutAsWindow(this, true);
  // The box's contents scroll where the screen is smaller than they are (a large desktop
  // font on a small screen).
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("AboutArea"));
  area->setFixedSize(420, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollingArea(this, area, QStringLiteral("AboutScroll")));

  auto* logo = new LogoPicture(area);
  logo->setObjectName(QStringLiteral("picLogo"));
  logo->setGeometry(16, 16, 64, 64);

  QLabel* title = addLabel(area, "lblTitle", QRect(96, 16, 308, 24));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  title->setFont(titleFont);
  addLabel(area, "lblVersion", QRect(96, 44, 308, 18));
  QLabel* description = addLabel(area, "lblDescription", QRect(96, 64, 308, 18));
  description->setWordWrap(true);

  // Two members of one label array: heading and paragraph.
  QLabel* heading = addLabel(area, "lblDisclaimer_0", QRect(16, 96, 388, 18));
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  heading->setFont(headingFont);
  QLabel* paragraph = addLabel(area, "lblDisclaimer_1", QRect(16, 116, 388, 130));
  paragraph->setWordWrap(true);
  paragraph->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* ok = new QPushButton(QStringLiteral("OK"), area);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setGeometry(324, 258, 80, 28);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &frmAbout2::cmdOK_Click);

  GiveButtonsAltKeys(this);
  Form_Load();
  KeepInsideScreen(this);
}

void frmAbout2::Form_Load() {
  setWindowTitle(QStringLiteral("About ") + kProgramTitle);
  findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(kProgramTitle);
  findChild<QLabel*>(QStringLiteral("lblVersion"))->setText(VersionCaption());
  // The program's version record carries no description.
  findChild<QLabel*>(QStringLiteral("lblDescription"))->clear();
  findChild<QLabel*>(QStringLiteral("lblDisclaimer_0"))->setText(kDisclaimerHeading);
  findChild<QLabel*>(QStringLiteral("lblDisclaimer_1"))->setText(kDisclaimerText);
  // Runs after the texts are set, because the sizes depend on them.
  fitToTexts();
}

void frmAbout2::fitToTexts() {
  // Each label grows to its text at the desktop's font; what lies below the paragraph
  // moves down with it.
  for (QLabel* label : findChildren<QLabel*>()) FitCaption(label);
  const QWidget* paragraph = findChild<QLabel*>(QStringLiteral("lblDisclaimer_1"));
  auto* ok = findChild<QPushButton*>(QStringLiteral("cmdOK"));
  FitCaption(ok);
  ok->move(ok->x(), std::max(ok->y(), paragraph->geometry().bottom() + 12));
  auto* area = findChild<QWidget*>(QStringLiteral("AboutArea"));
  int right = 0;
  for (const QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) right = std::max(right, w->geometry().right());
  area->setFixedSize(std::max(area->width(), right + 16), ok->geometry().bottom() + 15);
  // As large as its contents, no larger; smaller only where the screen is.
  setMaximumSize(area->size());
  resize(area->size());
}

// Qt deletes a closed form later, from the event loop, so the click handler can still return
// normally.
void frmAbout2::cmdOK_Click() { close(); }

}  // namespace corvane
