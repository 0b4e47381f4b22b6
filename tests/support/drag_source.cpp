// drag_source: a small window from which a real drag and drop of files starts, for the tests that
// drop files on skyloom's main window as a file manager would (the X drag-and-drop protocol
// between two programs). A press of the left mouse button in it starts dragging the files given
// on its command line; a driving script then moves the pointer over the target and releases it.
// When the drag ends it prints "dropped" or "refused", and ends a little later.
// Usage: drag_source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

// How long the source stays after the drop for the target to fetch the dragged data.
constexpr int kAnswerMilliseconds = 3000;

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
    setWindowTitle("drag source");
    setFixedSize(120, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(files_);
    // Kept after the drop, with its data, until the window goes.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("%s\n", action == Qt::CopyAction ? "dropped" : "refused");
    std::fflush(stdout);
    // The target asks for the files' names once the drop has been accepted: stay to answer.
    QTimer::singleShot(kAnswerMilliseconds, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> files;
  for (const QString& file : QApplication::arguments().mid(1)) files << QUrl::fromLocalFile(file);
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: drag_source FILE...\n");
    return 2;
  }
  DragSource source(files);
  // Bottom right, clear of the main window (placed near the top left).
  source.move(1100, 900);
  source.show();
  return app.exec();
}
