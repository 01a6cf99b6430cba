// Stands in for the program in the update tests: started by the applier, it
// writes the VERSION text of its own folder to restarted.txt there and ends.
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

int main() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return 1;
    std::string dir(buf, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    std::ifstream in(dir + "/VERSION");
    std::stringstream version;
    version << in.rdbuf();
    std::ofstream out(dir + "/restarted.txt.tmp");
    out << version.str();
    out.close();
    return std::rename((dir + "/restarted.txt.tmp").c_str(), (dir + "/restarted.txt").c_str()) == 0 ? 0 : 1;
}
