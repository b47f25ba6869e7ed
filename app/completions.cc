/*
 * Builds each shell's completion script as one string, walking kLongOptions once per shell and
 * writing every entry in that shell's syntax. The three builders sort an option by its value help
 * in the same order: a list of values first, then a file, then nothing to suggest. Value lists and
 * help texts go through Quoted before they enter a script, so an apostrophe in the table cannot
 * end a shell string early.
 */
#include "app/completions.h"

#include <string_view>
#include <vector>

#include "convert/option_table.h"

namespace {

// The values of an option whose help shows a list ("mm|inch"), spaced.
std::string ListedValues(const LongOption& option) {
  const std::string_view help = option.value_help;
  // A help that starts with '<' counts as no list, even with a bar in it. The bar is looked for
  // first, so front() is never reached on an empty help.
  if (help.find('|') == std::string_view::npos || help.front() == '<') {
    return "";
  }
  std::string values(help);
  for (char& c : values) {
    if (c == '|') {
      c = ' ';
    }
  }
  return values;
}

bool TakesFile(const LongOption& option) {
  // The word may stand anywhere in the value help. Callers test ListedValues first, so a list that
  // happens to contain "file" is still offered as a list.
  return std::string_view(option.value_help).find("file") !=
         std::string_view::npos;
}

// The option as typed up to its value: "--feed=" or "--refine".
std::string Typed(const LongOption& option) {
  // The bash script tests for this '=' at the end of a match to hold back the space after it; an
  // option that can do without a value is offered bare.
  return std::string("--") + option.name +
         (option.value == VALUE_REQUIRED ? "=" : "");
}

// Single quotes for a shell, with any quote in `text` closed and reopened.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so it's becomes 'it'\''s': close, an escaped
    // quote, reopen.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string BashCompletion() {
  std::string words;
  std::string cases;
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    words += (words.empty() ? "" : " ") + Typed(option);
    const std::string values = ListedValues(option);
    // An option with neither a list nor a file gets no case arm: words and files then stay empty
    // in the script, and nothing is offered for its value.
    if (!values.empty()) {
      cases += "    --" + std::string(option.name) +
               ") words=" + Quoted(values) + " ;;\n";
    } else if (TakesFile(option)) {
      cases += "    --" + std::string(option.name) + ") files=1 ;;\n";
    }
  }
  // Where the word arrives whole, "--opt=m" gives option "--opt", value "m" and prefix "--opt=",
  // which compgen puts back before each match. Where '=' split the word, the prefix stays empty,
  // as only the part after the sign is replaced.
  return "# bash completion for quenlith, made from its option table\n"
         "_quenlith() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local option='' value='' prefix='' words='' files=''\n"
         "  # '=' splits a word where COMP_WORDBREAKS holds it.\n"
         "  if [[ $cur == --*=* ]]; then\n"
         "    option=${cur%%=*} value=${cur#*=} prefix=\"$option=\"\n"
         "  elif [[ $cur == = ]]; then\n"
         "    option=$prev\n"
         "  elif [[ $prev == = ]]; then\n"
         "    option=${COMP_WORDS[COMP_CWORD-2]} value=$cur\n"
         "  fi\n"
         "  if [[ -n $option ]]; then\n"
         "    case $option in\n" +
         cases +
         "    esac\n"
         "    if [[ -n $files ]]; then\n"
         "      COMPREPLY=($(compgen -f -P \"$prefix\" -- \"$value\"))\n"
         "    else\n"
         "      COMPREPLY=($(compgen -W \"$words\" -P \"$prefix\" -- "
         "\"$value\"))\n"
         "    fi\n"
         "    return 0\n"
         "  fi\n"
         "  case $cur in\n"
         "    -i*|-o*)\n"
         "      COMPREPLY=($(compgen -f -P \"${cur:0:2}\" -- \"${cur:2}\"))\n"
         "      return ;;\n"
         "    --*)\n"
         "      COMPREPLY=($(compgen -W " +
         Quoted(words) +
         " -- \"$cur\"))\n"
         "      # An option that takes a value waits for it.\n"
         "      [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == *= ]] &&\n"
         "        compopt -o nospace 2>/dev/null\n"
         "      return 0 ;;\n"
         "  esac\n"
         "}\n"
         "complete -F _quenlith quenlith\n";
}

std::string ZshCompletion() {
  std::string entries;
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    std::string help(option.help);
    for (char& c : help) {
      // Brackets enclose the description in an _arguments entry and colons separate its fields, so
      // either one in the help would break the entry apart.
      if (c == '[' || c == ']' || c == '\'' || c == ':') {
        c = ' ';
      }
    }
    std::string entry = "--" + std::string(option.name);
    // An optional value gets the '=' here too, unlike in Typed.
    if (option.value != VALUE_NONE) {
      entry += "=";
    }
    entry += "[" + help + "]";
    const std::string values = ListedValues(option);
    if (!values.empty()) {
      entry += ":value:(" + values + ")";
    } else if (TakesFile(option)) {
      entry += ":file:_files";
    } else if (option.value == VALUE_REQUIRED) {
      // The blank action asks for a value without suggesting one.
      entry += ":value: ";
    }
    // The trailing backslash carries the _arguments command on to the next entry; the '*: :' line
    // ends it.
    entries += "  " + Quoted(entry) + " \\\n";
  }
  return "#compdef quenlith\n"
         "# zsh completion for quenlith, made from its option table\n"
         "_arguments \\\n"
         "  '-i-[NC/Drill file to read]:file:_files' \\\n"
         "  '-o-[G-code file to write]:file:_files' \\\n" +
         entries + "  '*: :'\n";
}

std::string FishCompletion() {
  std::string lines =
      "# fish completion for quenlith, made from its option table\n"
      "complete -c quenlith -s i -r -F -d 'NC/Drill file to read'\n"
      "complete -c quenlith -s o -r -F -d 'G-code file to write'\n";
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    std::string line = "complete -c quenlith -l " + std::string(option.name);
    const std::string values = ListedValues(option);
    if (!values.empty()) {
      // For fish, -x asks for a value and keeps file names out, while -r -F asks for one and lets
      // them in.
      line += " -x -a " + Quoted(values);
    } else if (TakesFile(option)) {
      line += " -r -F";
    } else if (option.value == VALUE_REQUIRED) {
      line += " -x";
    }
    line += " -d " + Quoted(option.help);
    lines += line + "\n";
  }
  return lines;
}
