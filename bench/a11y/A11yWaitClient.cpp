// A screen-reader client for tools/bench.sh: on the accessibility bus of the session it
// runs in, it finds the program's panel, optionally chooses 16-bit resolution, presses
// "Start", and then, while the collection runs, sends bursts of requests at once (the
// text of "Measured Loop Time") at random moments of the pass. It prints the wait of
// every request (send to reply), as median and maximum, and the measured pass period,
// and, as the reference, the median wait of the same requests before "Start".
//   corvane_a11y_wait_client RESOLUTION_CAPTION|- BURSTS REQUESTS_PER_BURST
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

struct Ref {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& a, const Ref& r) {
  a.beginStructure();
  a << r.service << r.path;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Ref& r) {
  a.beginStructure();
  a >> r.service >> r.path;
  a.endStructure();
  return a;
}

}  // namespace

Q_DECLARE_METATYPE(Ref)

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

QDBusMessage call(const Ref& r, const QString& iface, const QString& method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), iface, method);
  m.setArguments(args);
  return m;
}

QList<Ref> children(QDBusConnection& bus, const Ref& r) {
  QDBusReply<QList<Ref>> reply = bus.call(call(r, kAccessible, QStringLiteral("GetChildren")), QDBus::Block, 2000);
  return reply.isValid() ? reply.value() : QList<Ref>{};
}

QString name(QDBusConnection& bus, const Ref& r) {
  QDBusReply<QDBusVariant> reply =
      bus.call(call(r, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kAccessible, QStringLiteral("Name")}),
               QDBus::Block, 2000);
  return reply.isValid() ? reply.value().variant().toString() : QString();
}

// The text of an object with a text interface; no value for others.
bool text(QDBusConnection& bus, const Ref& r, QString* out) {
  QDBusReply<QString> reply = bus.call(
      call(r, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}), QDBus::Block, 2000);
  if (reply.isValid() && out) *out = reply.value();
  return reply.isValid();
}

// The first object of the tree under `root` with that name (breadth first), of those
// with a text interface when `withText`.
bool find(QDBusConnection& bus, const Ref& root, const QString& wanted, Ref* out, bool withText = false) {
  std::deque<Ref> queue{root};
  int visited = 0;
  while (!queue.empty() && visited < 4000) {
    const Ref r = queue.front();
    queue.pop_front();
    ++visited;
    if (name(bus, r) == wanted && (!withText || text(bus, r, nullptr))) {
      *out = r;
      return true;
    }
    for (const Ref& c : children(bus, r)) queue.push_back(c);
  }
  return false;
}

bool press(QDBusConnection& bus, const Ref& r) {
  const QDBusMessage reply =
      bus.call(call(r, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0}), QDBus::Block, 2000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

void pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bursts of requests at once (the text of "Measured Loop Time"), each burst at a moment
// spread evenly over the pass: the pause runs from the last answer (an event point) over
// whole passes. Returns the waits (ms); the pass periods the answers read go to `periods`.
std::vector<double> bursts(QDBusConnection& bus, const Ref& loopTime, int count, int perBurst,
                           std::vector<double>* periods, int* refused) {
  std::vector<double> waits;
  QRandomGenerator random(20270105);
  for (int b = 0; b < count; ++b) {
    const double period = periods->empty() ? 10.0 : std::max(1.0, median(*periods));
    pause(static_cast<int>(random.bounded(4.0 * period)));
    std::vector<QElapsedTimer> sent(static_cast<std::size_t>(perBurst));
    int answered = 0;
    QEventLoop loop;
    for (int k = 0; k < perBurst; ++k) {
      sent[static_cast<std::size_t>(k)].start();
      auto* watcher = new QDBusPendingCallWatcher(
          bus.asyncCall(call(loopTime, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}),
                        10000),
          &loop);
      QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, k](QDBusPendingCallWatcher* w) {
        waits.push_back(static_cast<double>(sent[static_cast<std::size_t>(k)].nsecsElapsed()) / 1e6);
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
          bool ok = false;
          const double p = reply.arguments().first().toString().trimmed().toDouble(&ok);
          if (ok && p > 0) periods->push_back(p);
        } else {
          ++*refused;
        }
        w->deleteLater();
        if (++answered == perBurst) loop.quit();
      });
    }
    loop.exec();
  }
  return waits;
}

int fail(const char* what) {
  std::fprintf(stderr, "a11y wait client: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return fail("usage: RESOLUTION_CAPTION|- BURSTS REQUESTS_PER_BURST");
  const QString resolution = QString::fromLocal8Bit(argv[1]);
  const int burstCount = std::max(1, atoi(argv[2]));
  const int perBurst = std::max(1, atoi(argv[3]));
  qDBusRegisterMetaType<Ref>();
  qDBusRegisterMetaType<QList<Ref>>();

  QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
  if (address.isEmpty()) {
    QDBusReply<QString> reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (!reply.isValid()) return fail("no accessibility bus on the session bus");
    address = reply.value();
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
  if (!bus.isConnected()) return fail("cannot connect to the accessibility bus");

  // The program registers itself with the registry once its windows exist.
  const Ref registry{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath("/org/a11y/atspi/accessible/root")};
  Ref start, loopTime, bits;
  QElapsedTimer waited;
  waited.start();
  bool found = false;
  while (!found && waited.elapsed() < 30000) {
    for (const Ref& application : children(bus, registry)) {
      if (find(bus, application, QStringLiteral("Start"), &start) &&
          find(bus, application, QStringLiteral("Measured Loop Time"), &loopTime, true) &&
          (resolution == QLatin1String("-") || find(bus, application, resolution, &bits))) {
        found = true;
        break;
      }
    }
    if (!found) pause(200);
  }
  if (!found) return fail("the panel's \"Start\" did not appear on the accessibility bus");
  // The same requests before the collection: the wait of an idle program.
  std::vector<double> idlePeriods;
  int refused = 0;
  const std::vector<double> idle = bursts(bus, loopTime, 20, perBurst, &idlePeriods, &refused);
  if (resolution != QLatin1String("-")) {
    if (!press(bus, bits)) return fail("the resolution option did not take its action");
    pause(800);
  }
  if (!press(bus, start)) return fail("\"Start\" did not take its action");
  pause(1500);
  // The panel's objects are looked up again: the start may have replaced them.
  found = false;
  for (const Ref& application : children(bus, registry))
    if (find(bus, application, QStringLiteral("Measured Loop Time"), &loopTime, true)) found = true;
  if (!found) return fail("\"Measured Loop Time\" went from the accessibility bus");
  std::vector<double> periods;
  const std::vector<double> waits = bursts(bus, loopTime, burstCount, perBurst, &periods, &refused);

  if (refused > 0) return fail("the program refused requests");
  std::printf("requests %zu\nburst %d\nidle_wait_median_ms %.3f\nwait_median_ms %.3f\nwait_max_ms %.3f\nperiod_ms %.3f\n",
              waits.size(), perBurst, median(idle), median(waits), *std::max_element(waits.begin(), waits.end()),
              median(periods));
  return 0;
}
