// tallix-dde-client: reads items from the data server of a running Tallix Time, or follows an
// advise loop; the command line is in client_options.h.
#include "client_options.h"
#include "dde_client.h"

#include <cstdio>
#include <string>

namespace {
// Prints the two command forms and the item-list hint, and returns 2, the exit status for a bad
// command line.
int usage() {
    std::fprintf(stderr, "usage: tallix-dde-client [-s SERVICE] [-t TOPIC] ITEM...\n"
                         "       tallix-dde-client [-s SERVICE] [-t TOPIC] -a [-n COUNT] ITEM\n"
                         "items: tallix-dde-client TopicItemList\n");
    return 2;
}
} // namespace

// Exit status is 2 when the client cannot start (bad options, no server, topic refused), 1 when an
// item yields no data or follow mode fails, and 0 otherwise.
int main(int argc, char** argv) {
    ClientOptions options;
    if (!ParseClientOptions(argc, argv, &options))
        return usage();
    DdeClient client;
    std::string error;
    const std::string path = DdeClient::socketPath(options.service);
    if (!client.open(path, &error)) {
        // An empty path means socketPath found no folder, so the open error is replaced with a
        // message naming the folder.
        if (path.empty())
            error = "no usable socket folder " + DdeClient::socketFolder();
        std::fprintf(stderr,
                     "tallix-dde-client: no server for %s (%s)\n"
                     "tallix-dde-client: run Tallix Time with its data server on (Options > "
                     "Preferences... > Other Settings > Activate DDE Server, then OK)\n",
                     options.service.c_str(), error.c_str());
        return 2;
    }
    // The topic must be connected before any ADVSTART or REQUEST.
    if (client.call("CONNECT " + options.topic).kind != DdeClient::Message::Ok) {
        std::fprintf(stderr, "tallix-dde-client: the server refused topic %s\n",
                     options.topic.c_str());
        return 2;
    }
    int status = 0;
    if (options.follow) {
        // Follow mode uses only the first item; any further items are ignored.
        const std::string& item = options.items.front();
        if (client.call("ADVSTART " + item).kind != DdeClient::Message::Ok) {
            std::fprintf(stderr, "tallix-dde-client: no advise loop for %s\n", item.c_str());
            return 1;
        }
        // The value now, then each push (they come at the advise rate, up to a minute apart).
        long n = 0;
        // If the current value is not Data, nothing is printed and it does not count toward COUNT.
        if (const auto now = client.call("REQUEST " + item); now.kind == DdeClient::Message::Data) {
            std::printf("%s\n", now.text().c_str());
            std::fflush(stdout);
            ++n;
        }
        // A negative count follows forever; with -n 3, the current value plus two pushes are
        // printed.
        while (options.count < 0 || n < options.count) {
            // A TimedOut result just waits again, while any kind other than AdvData or TimedOut
            // ends with status 1.
            const auto push = client.next(120000);
            if (push.kind == DdeClient::Message::AdvData) {
                std::printf("%s\n", push.text().c_str());
                std::fflush(stdout);
                ++n;
            } else if (push.kind != DdeClient::Message::TimedOut) {
                std::fprintf(stderr, "tallix-dde-client: the server went away\n");
                return 1;
            }
        }
        // The reply is not checked.
        client.call("ADVSTOP " + item);
    } else {
        for (const std::string& item : options.items) {
            const auto reply = client.call("REQUEST " + item);
            if (reply.kind == DdeClient::Message::Data) {
                std::printf("%s\n", reply.text().c_str());
            } else {
                std::fprintf(stderr, "tallix-dde-client: no data for %s\n", item.c_str());
                // The remaining items are still requested.
                status = 1;
            }
        }
    }
    client.send("BYE");
    return status;
}
