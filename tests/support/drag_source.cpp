// drag_source: a small window from which a real drag and drop of files starts, for the tests that
// drop files on skyloom's main window as a file manager would (the X drag-and-drop protocol
// between two programs). A press of the left mouse button in it starts dragging the files given
// on its command line; a driving script then moves the pointer over the target and releases it.
// It prints a line as the drag goes: "dragging" as it starts, "accepted" when a target says it
// would take the files, and "dropped" or "refused" when it ends. It then stays, to answer the
// target's questions for the files' names, until it is ended.
// Usage: drag_source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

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
    connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
      if (action == Qt::CopyAction) Say("accepted");
    });
    Say("dragging");
    Say(drag->exec(Qt::CopyAction) == Qt::CopyAction ? "dropped" : "refused");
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
