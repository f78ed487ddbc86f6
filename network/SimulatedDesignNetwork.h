#pragma once

#include <string>

namespace korvalin {

class CDEVInfo;

/// @brief Which network `comms` simulates for the designer, and the description of the design's
/// own devices that it simulates when the user has named none.
///
/// The user names a network with the environment variable KORVALIN_COMMS_NETWORK or the file
/// "comms-network.txt" beside the program; otherwise `comms` is given the open design's devices:
/// their names, types and options, every one unloaded, so that going online finds the devices the
/// user designed, ready to be loaded.
class SimulatedDesignNetwork {
public:
    /// Where the design's description is written: the user's state folder.
    explicit SimulatedDesignNetwork(std::string stateFolder);

    /// The description the user named (the variable's file, else the file beside
    /// `programFolder`); empty when none.
    static std::string UsersDescription(const std::string& programFolder);
    /// The description's text for the design's devices, in the format `comms` reads.
    static std::string DescribeDevices(CDEVInfo& network);

    /// The environment entry that makes `comms` simulate the design's devices; written anew at
    /// each call. Empty when the user named a network (the child inherits their choice), the
    /// design has no device yet or the file cannot be written (`comms` then simulates its
    /// built-in network).
    std::string EnvironmentFor(CDEVInfo& network, const std::string& programFolder);
    /// For the user: which network is simulated.
    static std::string Describe(const std::string& programFolder, CDEVInfo& network);

private:
    std::string folder_;
};

}  // namespace korvalin
