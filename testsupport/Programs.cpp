/*
 * Runs a program directly, without a shell, and collects its output and exit status. The input is
 * written in full to a file in memory before the fork, and the output comes back through a pipe
 * that is read to its end before the program is waited for. Neither side can therefore block the
 * other, however much text passes.
 */
#include "testsupport/Programs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// A file in memory holding the bytes, read from its start; -1 when it cannot be made.
int InputFile(const std::string& bytes) {
    const int fd = memfd_create("input", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // write may take fewer bytes than asked, so it is repeated until all are stored.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    // The child shares this file offset; without the rewind it would start at the end and read
    // nothing.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

// A line end at the end of the text adds no empty line, but empty lines within it are kept:
// "a\n\nb\n" gives "a", "" and "b".
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ProgramRun RunProgram(const std::string& path, const Lines& words, const ProgramOptions& options) {
    ProgramRun run;
    int out[2];
    const int input = InputFile(options.input);
    if (input < 0 || pipe2(out, O_CLOEXEC) != 0) {
        if (input >= 0)
            close(input);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Both descriptors are close-on-exec; the copies dup2 makes are not, so the program keeps
        // just its standard streams.
        dup2(input, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (options.withErrors)
            dup2(out[1], STDERR_FILENO);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        // execv finds the end of the words by this null pointer.
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; the caller then sees status 127. _exit leaves the buffers
        // and exit handlers copied from the parent alone.
        _exit(127);
    }
    close(input);
    // While the parent held its own writing end open, the read loop below would never see the end
    // of the output.
    close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // After a failed fork, or when a signal ended the program, the status stays -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

ProgramRun RunProgram(const std::string& path, const Lines& words, const Environment& environment) {
    return RunProgram(path, words, ProgramOptions{environment, "", false});
}

std::string BuiltFile(const std::string& name) {
    const char* dir = std::getenv("VHY_BIN_DIR");
    // Without the variable the file is looked for in the current folder.
    return std::string(dir ? dir : ".") + "/" + name;
}

} // namespace testsupport
