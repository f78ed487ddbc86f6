/*
 * Turns the encoder's command line into a distribution file: the arguments are parsed into an
 * EncoderOptions, the values are echoed, and the file is written from them. A stage runs only when
 * the one before it succeeded, and either failure returns 1. The parser and the writer print to
 * the same stream as the entry itself.
 */
#include "loader/EncoderMain.h"

#include <string>
#include <vector>

#include "loader/DistributionWriter.h"
#include "loader/EncoderCommandLine.h"
#include "platform/Text.h"

namespace korvalin {

namespace {


constexpr double kEncoderVersion = 0.01;

void PrintUsage(std::ostream& out)
{
    out << "Command Line is wrong!\n"
        << "Options are:\n"
        << "\t-i infile:\t\tinput filename\n"
        << "\t-o outfile:\t\toutput filename\n"
        << "\t-p product:\t\tproduct code\n"
        << "\t-f unit_family&type:\tie 4760\n"
        << "\t-v version:\t\tapplication version number\n"
        << "\t-s Korvalin version:\trequired korvalin for application\n"
        << "\t@filename:\t\tfile containing above options, one per line\n";
}

void PrintReport(std::ostream& out, const EncoderOptions& options)
{
    // Versions are held times 100, so 105 prints as 1.05; the product code is padded to four
    // hexadecimal digits, 0x1A3 as 01A3.
    out << "Creating distribution file using:\n"
        << Format("Unit Type:                    %2u\n", static_cast<unsigned>(options.unitType))
        << Format("Reading S-Record source from: %s\n", options.inputName.c_str())
        << Format("Distribution Filename:        %s\n", options.outputName.c_str())
        << Format("Product code:                 %04X\n", static_cast<unsigned>(options.productCode))
        << Format("Version of Application:       %1.2f\n", options.applicationVersion / 100.0)
        << Format("Required Korvalin Version:    %1.2f\n", options.designerVersion / 100.0);
}

}  // namespace

int EncoderMain(int argc, const char* const* argv, std::ostream& out)
{
    out << Format("\nMardel Encoder\nversion %1.2f\n\n", kEncoderVersion);
    std::vector<std::string> arguments;
    // The program name in argv[0] is skipped. Without further arguments the list stays empty,
    // which Parse refuses, so the usage text appears.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    EncoderOptions options;
    if (!EncoderCommandLine(out).Parse(arguments, options)) {
        PrintUsage(out);
        return 1;
    }
    PrintReport(out, options);
    if (WriteDistributionFile(options, out) != 0)
        return 1;
    out << Format("\nSuccessfully produced output file: \"%s\"\n", options.outputName.c_str());
    return 0;
}

}  // namespace korvalin
