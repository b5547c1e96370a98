#!/usr/bin/perl
# Writes the Mac character sets that ICU has no converter for, as C++ tables, from the Apple
# mappings that Perl's Encode carries (Debian's perl). Each set lists its characters in
# ascending code: the code (a byte, or lead * 256 + trail), the unit it reads as, and 1 when
# the mapping gives several units (the first is kept; the unit is written as another code).
# The codes of several units are listed again with all of them, in ascending code: the code,
# how many, and the units.
#
#   perl MacCodePageMaps.pl OUTPUT
use strict;
use warnings;
use Encode qw(decode);

my @sets = (
  [10002, 'MacChineseTrad', 2], [10003, 'MacKorean', 2], [10004, 'MacArabic', 1],
  [10005, 'MacHebrew', 1], [10008, 'MacChineseSimp', 2], [10010, 'MacRomanian', 1],
  [10021, 'MacThai', 1], [10079, 'MacIcelandic', 1], [10082, 'MacCroatian', 1],
);
# The bidirectional sets, whose upper half repeats ASCII punctuation (and Hebrew's digits) for
# right-to-left text.
my %bidirectional = (10004 => 1, 10005 => 1);

my $out = shift @ARGV or die "usage: MacCodePageMaps.pl OUTPUT\n";

# The units of a whole byte sequence; none when the set has no character there.
sub units_of {
  my ($set, $bytes) = @_;
  my $input = $bytes;
  my $text = decode($set, $input, Encode::FB_QUIET);
  return () if length($input) || !length($text) || index($text, "\x{FFFD}") >= 0;
  return map { ord } split //, $text;
}

my $body = '';
my @index;
my $most = 6;  # units of a sequence at most (VMacCodePageSequence)
for my $entry (@sets) {
  my ($page, $name, $width) = @$entry;
  Encode::find_encoding($name) or die "Encode has no $name\n";
  my @rows;
  my @leads;
  for my $b (0 .. 255) {
    my @u = units_of($name, chr($b));
    # Apple's tables give the left-to-right ASCII punctuation of the bidirectional sets only
    # with a direction mark, which Encode leaves out: they read as themselves.
    @u = ($b) if !@u && $b < 0x80;
    # Those copies are the ASCII character inside a right-to-left override, as Apple's tables
    # mark them: read so, they are written back as the copy, where reading them as ASCII lost
    # which byte they were.
    @u = (0x202E, $u[0], 0x202C) if $bidirectional{$page} && $b >= 0x80 && @u == 1 && $u[0] < 0x80;
    push @leads, $b if !@u && $width == 2;
    push @rows, [$b, $u[0], @u > 1 ? 1 : 0, @u] if @u;
  }
  for my $lead (@leads) {
    for my $trail (0x40 .. 0xFF) {
      my @u = units_of($name, chr($lead) . chr($trail));
      push @rows, [$lead * 256 + $trail, $u[0], @u > 1 ? 1 : 0, @u] if @u;
    }
  }
  die "$name: no characters\n" unless @rows;
  $body .= "const VMacCodePageEntry kMacCodePage$page\[\] = {\n";
  my $line = '';
  for my $r (@rows) {
    my $item = sprintf('{0x%X,0x%X,%d},', @$r[0 .. 2]);
    if (length($line) + length($item) > 100) { $body .= "$line\n"; $line = ''; }
    $line .= $item;
  }
  $body .= "$line\n};\n";
  my @sequences = grep { $_->[2] } @rows;
  my $sequenceTable = 'nullptr';
  if (@sequences) {
    $sequenceTable = "kMacCodeSequences$page";
    $body .= "const VMacCodePageSequence $sequenceTable\[\] = {\n";
    $line = '';
    for my $r (@sequences) {
      my @units = @$r[3 .. $#$r];
      die "$name: a sequence of more than $most units\n" if @units > $most;
      my $item = sprintf('{0x%X,%d,{%s}},', $r->[0], scalar @units, join(',', map { sprintf('0x%X', $_) } @units));
      if (length($line) + length($item) > 100) { $body .= "$line\n"; $line = ''; }
      $line .= $item;
    }
    $body .= "$line\n};\n";
  }
  push @index, sprintf('{%d, %d, kMacCodePage%d, %d, %s, %d},', $page, $width, $page, scalar @rows, $sequenceTable,
                       scalar @sequences);
}

open(my $fh, '>', "$out.tmp") or die "$out.tmp: $!\n";
print $fh "// Made by MacCodePageMaps.pl from Perl's Encode; not to be edited.\n";
print $fh $body;
print $fh "const VMacCodePage kMacCodePages[] = {\n", join("\n", @index), "\n};\n";
close($fh) or die "$out.tmp: $!\n";
rename("$out.tmp", $out) or die "$out: $!\n";
