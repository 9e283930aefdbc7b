// The program: hands its command line to a copy that is already running, or starts up and runs the event loop.

#include "app/main/CCorvanelle4App.h"
#include "app/shell/CommandLine.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/CQtApplication.h"
#include "app/ui/CSingleInstance.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv) {
    using namespace corv;
    CQtApplication qtApp(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TStartCommand command = ParseStartCommandLine(arguments);
    std::string handOver;
    if (command.kind == EStartCommand::OpenFile) {
        // The running copy has a folder of its own: a relative path means this copy's folder.
        std::error_code error;
        const std::string path = StripHandOverQuotes(command.path);
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        handOver = error ? path : absolute.lexically_normal().string();
    } else if (command.kind != EStartCommand::None)
        handOver = arguments.front();

    // Before any window: a second copy hands over and ends without showing one.
    CSingleInstance instance(CSingleInstance::DefaultFolder());
    CCorvanelle4App* running = nullptr;
    if (instance.Claim(handOver, [&running](const std::string& path) {
            if (running)
                running->HandOver(path);
        }) == CSingleInstance::EClaim::HandedOver)
        return 0;

    CCorvanelle4App app;
    running = &app;
    qtApp.SetCriticalErrorHandler(
        [&app](const std::string& text) { app.MessageBoxes().Show(text, "Corvanelle Studio", EMessageIcon::Stop); });
    if (!app.InitInstance(command))
        return 1;
    const int result = qtApp.exec();
    app.ExitInstance();
    return result;
}
