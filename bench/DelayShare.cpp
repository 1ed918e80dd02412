#include "DelayShare.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kairon::bench {
namespace {

constexpr long kFuseMagic = 0x65735546;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

DelayShare::DelayShare(const std::string& source, int delayMicroseconds)
{
#ifndef KAIRON_DELAYFS
    (void)source;
    (void)delayMicroseconds;
    m_whyNot = "built without libfuse3";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_whyNot = "no usable /dev/fuse";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kairon-share-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_whyNot = "cannot make a mount point";
        return;
    }
    m_path = pattern;
    const std::string command = Quoted(KAIRON_DELAYFS) +
                                " --delay-us=" + std::to_string(delayMicroseconds) + " " +
                                Quoted(source) + " " + Quoted(m_path) + " 2>&1";
    // The file system goes into the background once it is mounted.
    struct statfs info {};
    m_mounted = std::system(command.c_str()) == 0 && ::statfs(m_path.c_str(), &info) == 0 &&
                info.f_type == kFuseMagic;
    if (!m_mounted)
        m_whyNot = "mounting FUSE failed";
#endif
}

DelayShare::~DelayShare()
{
    if (m_mounted) {
        const std::string command =
            "fusermount3 -u " + Quoted(m_path) + " 2>/dev/null || umount " + Quoted(m_path);
        if (std::system(command.c_str()) != 0)
            return; // still mounted: leave the mount point rather than remove through it
    }
    if (!m_path.empty())
        ::rmdir(m_path.c_str());
}

} // namespace kairon::bench
