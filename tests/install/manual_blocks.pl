#!/usr/bin/perl
# Prints the example blocks of the manual page that follow the marker comment
# '.\" example KIND[ NAME]': the lines between the next .EX and .EE, with the
# page's escapes turned back into the characters they stand for. With KIND
# "names" it prints the names of the blocks of kind NAME instead.
# Usage: manual_blocks.pl PAGE KIND [NAME]
use strict;
use warnings;

my ($page, $kind, $name) = @ARGV;
my $wanted = defined $name ? "$kind $name" : $kind;
my %character = ('(rs' => '\\', 'e' => '\\', '(aq' => "'", '(dq' => '"', '-' => '-',
                 '&' => '', ' ' => ' ');

sub plain {
  my ($line) = @_;
  $line =~ s{\\(\(..|.)}{
    exists $character{$1} ? $character{$1} : die "$page: escape \\$1 in an example block\n"
  }ge;
  return $line;
}

open(my $in, '<', $page) or die "$page: $!\n";
my ($marker, $inside, $found) = ('', 0, 0);
while (my $line = <$in>) {
  chomp $line;
  if ($line =~ /^\.\\" example (.+)$/) {
    $marker = $1;
    print "$1\n" if $kind eq 'names' && $marker =~ /^\Q$name\E (.+)$/;
  } elsif ($marker ne '' && $line eq '.EX') {
    $inside = 1;
  } elsif ($inside && $line eq '.EE') {
    ($marker, $inside) = ('', 0);
  } elsif ($inside && $marker eq $wanted) {
    print plain($line), "\n";
    $found = 1;
  }
}
die "$page: no example block '$wanted'\n" unless $found || $kind eq 'names';
