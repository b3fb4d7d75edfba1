// The program on a web page: the page's start click makes a fresh instance,
// which opens the web desktop with the window's settings and hands over to
// the window's start-up; the loop runs until the window is unloaded, and the
// page shows its ended screen.
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/web/web_backend.h"
#include "window/form1.h"

int main() {
  std::string error;
  std::unique_ptr<tw::Backend> backend = tw::web::WebBackend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
